// An Env, and files, that hand every call to wrapped ones: the base of test decorators (faults,
// watchers) that override only the calls they change and so wrap the fake and PosixEnv alike.
#pragma once

#include <memory>
#include <utility>

#include "common/env.h"

namespace murmlix::test {

// Owns the wrapped file, so whatever that file holds is let go when the wrapper is destroyed. The
// pointer must not be null, since calls go through it unchecked; results and exceptions come back
// unchanged.
class ForwardingRandomFile : public RandomFile {
 public:
  explicit ForwardingRandomFile(std::unique_ptr<RandomFile> wrapped)
      : wrapped_(std::move(wrapped)) {}
  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    return wrapped_->read_at(offset, buffer, size);
  }
  void write_at(std::uint64_t offset, std::string_view bytes) override {
    wrapped_->write_at(offset, bytes);
  }
  void flush_to_disk() override { wrapped_->flush_to_disk(); }
  void become_writer() override { wrapped_->become_writer(); }

 private:
  std::unique_ptr<RandomFile> wrapped_;
};

// Destroying it without a commit destroys the wrapped file uncommitted too: nothing is committed
// on its behalf.
class ForwardingOutputFile : public OutputFile {
 public:
  explicit ForwardingOutputFile(std::unique_ptr<OutputFile> wrapped)
      : wrapped_(std::move(wrapped)) {}
  void write(std::string_view bytes) override { wrapped_->write(bytes); }
  void commit() override { wrapped_->commit(); }

 private:
  std::unique_ptr<OutputFile> wrapped_;
};

// Does not own the wrapped Env, which must outlive it. Clock and sleep go to the same Env, so time
// stays consistent between them.
class ForwardingEnv : public Env {
 public:
  explicit ForwardingEnv(Env& wrapped) : wrapped_(wrapped) {}

  // The file comes back as the wrapped Env made it. A decorator that wants to see reads and writes
  // must override this and put its own ForwardingRandomFile around the result.
  std::unique_ptr<RandomFile> open_shared(std::string_view name, FileMode mode) override {
    return wrapped_.open_shared(name, mode);
  }
  std::unique_ptr<OutputFile> replace_shared(std::string_view name) override {
    return wrapped_.replace_shared(name);
  }
  std::unique_ptr<OutputFile> replace_output(std::string_view name) override {
    return wrapped_.replace_output(name);
  }
  void remove_leftovers_of(std::string_view name) override { wrapped_.remove_leftovers_of(name); }
  Single seconds_since_midnight() override { return wrapped_.seconds_since_midnight(); }
  std::uint64_t monotonic_ms() override { return wrapped_.monotonic_ms(); }
  void sleep_ms(int ms) override { wrapped_.sleep_ms(ms); }
  std::unique_ptr<SerialDevice> open_serial() override { return wrapped_.open_serial(); }

 private:
  Env& wrapped_;
};

}  // namespace murmlix::test
