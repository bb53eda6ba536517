// The seam between the features and the operating system. Features get an Env; the programs
// use PosixEnv, tests an in-memory fake. Every failing operation raises a Failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/number.h"
#include "common/serial_device.h"

namespace murmlix {

// DOS sharing modes of a shared (random-access) file.
enum class FileMode {
  kReadDenyWrite,   // readers: others may read, not write
  kWriteDenyRead,   // writers: others may write, not read
  kReadWriteCompat  // read and write, no sharing mode asked: excludes everybody else
};

class RandomFile {
 public:
  virtual ~RandomFile() = default;
  // Reads up to size bytes at offset; returns how many there were before the end of the file.
  virtual std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) = 0;
  // Writes all bytes at offset; the file grows to end after them when they pass its end. A write
  // that fails part-way is undone: the file keeps its old bytes and length.
  virtual void write_at(std::uint64_t offset, std::string_view bytes) = 0;
  // Returns once the bytes written so far would survive a crash or a power cut. Device I/O
  // error when the system cannot make them so.
  virtual void flush_to_disk() = 0;
  // Makes an open of the compatibility mode a writer's (others may write, not read) in place:
  // no other open is admitted in between, as one would be between a close and a new open.
  virtual void become_writer() = 0;
};

// A new version of a file, written sequentially. It replaces the old file, atomically, only at
// commit(); dropped without commit, or failing, it leaves the old file as it was.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void commit() = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // Opens a file of the board's directory (name matched without regard to case), creating it
  // empty when missing, under a sharing mode. Refusals: Permission denied (another holder),
  // Path/File access error (read-only for a write mode, a directory, a missing file in a
  // directory without a write bit), and the system's errors.
  virtual std::unique_ptr<RandomFile> open_shared(std::string_view name, FileMode mode) = 0;

  // Starts a new version of a shared file that must exist (name matched without regard to case),
  // refused as DOS refuses to delete it: File not found when missing, Path/File access error
  // when read-only, a directory or in a directory without a write bit, Permission denied while
  // another process holds it. The refusals hold again at commit(), which flushes the new version
  // to disk and puts it in the old one's place while this process alone holds that: until then
  // others open the old file, afterwards the new one, and the name never leads to nothing.
  virtual std::unique_ptr<OutputFile> replace_shared(std::string_view name) = 0;

  // Starts a replacement of an output file of the board's directory. Path/File access error
  // when the existing file is read-only or a directory, or its directory has no write bit;
  // Permission denied when another process holds a lock on it.
  virtual std::unique_ptr<OutputFile> replace_output(std::string_view name) = 0;

  // Removes what writers that ended left of their replacements of an output file, reading the
  // whole directory to find them: for the sysop's runs, whose cost no caller's logon waits on.
  // Best effort: raises nothing.
  virtual void remove_leftovers_of(std::string_view name) = 0;

  // Local time of day in seconds since midnight, with hundredths (45296.5 at 12:34:56.50).
  virtual Single seconds_since_midnight() = 0;

  // Milliseconds on a clock that never jumps, for time-outs.
  virtual std::uint64_t monotonic_ms() = 0;

  // Lets at least ms milliseconds of that clock pass, using no CPU meanwhile.
  virtual void sleep_ms(int ms) = 0;

  // Opens COM1. Device unavailable when it is missing or not a serial device.
  virtual std::unique_ptr<SerialDevice> open_serial() = 0;
};

}  // namespace murmlix
