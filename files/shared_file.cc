#include "files/shared_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/error.h"
#include "files/errno_error.h"
#include "files/file_locks.h"
#include "files/file_lookup.h"
#include "files/kept_ownership.h"
#include "files/replaced_file.h"
#include "files/system_calls.h"
#include "files/temporary_file.h"
#include "files/write_all.h"
#include "process/unique_fd.h"

namespace murmlix {
namespace {

constexpr ByteRange kReaderByte{kReaderMarkerByte, 1};
constexpr ByteRange kWriterByte{kWriterMarkerByte, 1};
constexpr ByteRange kBothMarkerBytes{kReaderMarkerByte, 2};

// Opens the file found, creating it empty when missing, with the refusals DOS would make.
OpenedFile open_or_create(const FoundFile& file, int flags) {
  if (!file.status) check_directory_writable(file.path);
  OpenedFile opened = open_regular(file, flags | O_CREAT);
  if ((flags & O_ACCMODE) != O_RDONLY && read_only(opened.status)) {
    raise(ErrorCode::kPathFileAccessError);
  }
  return opened;
}

// Takes this open's marker lock, then looks for the opens it excludes. Taking first and looking
// second means two racing opens may both be refused but never both admitted.
bool admit_sharing_mode(int fd, FileMode mode) {
  switch (mode) {
    case FileMode::kReadDenyWrite:
      return try_lock(fd, F_RDLCK, kReaderByte) && !locked_by_other(fd, kWriterByte);
    case FileMode::kWriteDenyRead:
      return try_lock(fd, F_RDLCK, kWriterByte) && !locked_by_other(fd, kReaderByte);
    case FileMode::kReadWriteCompat:
      return try_lock(fd, F_WRLCK, kBothMarkerBytes);
  }
  return false;
}

class PosixRandomFile : public RandomFile {
 public:
  explicit PosixRandomFile(UniqueFd fd) : fd_(std::move(fd)) {}
  int fd() const { return fd_.get(); }
  // In a call of its own: a FUSE file system's close may drop the locks only after it returns,
  // so the next open, on another machine too, would find the file still held.
  ~PosixRandomFile() override { (void)attempt_lock(fd_.get(), F_UNLCK, kBothMarkerBytes); }

  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    // Only regular files are opened here, and a regular file reads short only at its end:
    // no second read to find a zero, which every logon would pay for.
    for (;;) {
      ssize_t n = system_calls.pread(fd_.get(), buffer, size, static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) raise_errno(errno);
    }
  }

  void flush_to_disk() override {
    if (system_calls.fdatasync(fd_.get()) != 0) raise(ErrorCode::kDeviceIoError);
  }

  // Both marker bytes are ours alone. The writer byte is made shared first, the reader byte let
  // go second: until then every other open is still refused as the compatibility mode refuses
  // it, and after it the writers' sharing mode holds.
  void become_writer() override {
    if (!try_lock(fd_.get(), F_RDLCK, kWriterByte)) raise(ErrorCode::kPermissionDenied);
    // Failing, it keeps readers and writers out, stricter than needed: the write still may go on.
    (void)attempt_lock(fd_.get(), F_UNLCK, kReaderByte);
  }

  // A write cut short (a full disk, a file-size limit) is undone, so no reader ever finds half a
  // record: the bytes it covered get their old values back and the file its old length.
  void write_at(std::uint64_t offset, std::string_view bytes) override {
    struct stat before;
    if (system_calls.fstat(fd_.get(), &before) != 0) raise_errno(errno);
    std::string old(bytes.size(), '\0');
    old.resize(read_at(offset, old.data(), old.size()));
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = system_calls.pwrite(fd_.get(), bytes.data() + done, bytes.size() - done,
                                      static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int error_number = n < 0 ? errno : ENOSPC;  // 0: no room for even one byte
        undo(offset, std::string_view(old).substr(0, done), before.st_size, offset + done);
        raise_errno(error_number);
      }
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  // Best effort, as the failure is reported anyway: the old bytes fit where the new ones did.
  void undo(std::uint64_t offset, std::string_view old, off_t old_size, std::uint64_t end) {
    ssize_t restored = old.empty() ? 0
                                   : system_calls.pwrite(fd_.get(), old.data(), old.size(),
                                                         static_cast<off_t>(offset));
    int cut = end > static_cast<std::uint64_t>(old_size)
                  ? system_calls.ftruncate(fd_.get(), old_size)
                  : 0;
    (void)restored;
    (void)cut;
  }

  UniqueFd fd_;
};

// Holds the file found against every other open (readers, writers, the editor's count read),
// with every refusal of a delete of DOS checked under the hold: missing, read-only, a directory,
// held by another, in a directory without a write bit. The hold ends with the object.
std::unique_ptr<PosixRandomFile> hold_alone(const FoundFile& file) {
  if (!file.status) raise(ErrorCode::kFileNotFound);
  OpenedFile opened = open_regular(file, O_RDWR);
  if (read_only(opened.status)) raise(ErrorCode::kPathFileAccessError);
  auto held = std::make_unique<PosixRandomFile>(std::move(opened.fd));
  if (!try_lock(held->fd(), F_WRLCK, kBothMarkerBytes)) raise(ErrorCode::kPermissionDenied);
  // Another reset may have put its new file in place between our open and our lock; on a
  // cluster file system the kernel may also have led the name to a file replaced a moment ago
  // on another machine, which only a fresh read of the directory shows.
  refresh_entries(holding_directory(file.path));
  check_still_named(file.path, opened.status);
  check_directory_writable(file.path);
  return held;
}

// Flushes the directory holding path, so a rename in it survives a crash. A file system that
// cannot flush a directory says EINVAL: its renames are as durable as it makes them.
void flush_directory(const std::string& path) {
  UniqueFd directory(
      system_calls.open(holding_directory(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!directory.valid()) raise_errno(errno);
  if (system_calls.fsync(directory.get()) != 0 && errno != EINVAL) raise(ErrorCode::kDeviceIoError);
}

// A new version of a shared file, kept in memory until commit: then written to a temporary beside
// the old file in one go, flushed, and renamed over the old file under a hold of its own. No one
// holds the old file meanwhile, so readers go on finding it until the rename.
class SharedReplacement : public OutputFile {
 public:
  SharedReplacement(const std::string& directory, std::string_view name, const FoundFile& old)
      : directory_(directory), name_(name), path_(old.path), temporary_(path_) {
    keep_ownership(temporary_, *old.status);
  }

  void write(std::string_view bytes) override {
    if (committed_) raise(ErrorCode::kIllegalFunctionCall);
    bytes_.append(bytes);
  }

  void commit() override {
    if (committed_) raise(ErrorCode::kIllegalFunctionCall);
    committed_ = true;  // a failed commit leaves an incomplete temporary, never to be renamed
    if (!write_all(temporary_.fd(), bytes_)) raise_errno(errno);
    if (system_calls.fdatasync(temporary_.fd()) != 0) raise(ErrorCode::kDeviceIoError);
    if (temporary_.close_for_writing() != 0 && errno != EINTR) raise_errno(errno);
    use_found_file(directory_, name_, [this](const FoundFile& file) {
      // Links changed meanwhile: the temporary lies beside a file the name no longer leads to.
      if (file.path != path_) raise(ErrorCode::kPathFileAccessError);
      std::unique_ptr<PosixRandomFile> held = hold_alone(file);
      if (temporary_.rename_over(path_) != 0) raise_errno(errno);
    });
    flush_directory(path_);
  }

 private:
  std::string directory_;
  std::string name_;
  std::string path_;
  TemporaryFile temporary_;
  std::string bytes_;
  bool committed_ = false;
};

}  // namespace

// A reset on another machine may have deleted and made again the file found: the lock or the
// open then finds out, and the name is looked up again.
std::unique_ptr<RandomFile> open_shared_file(const std::string& directory, std::string_view name,
                                             FileMode mode) {
  return use_found_file(directory, name, [mode](const FoundFile& file) {
    // A shared lock needs a descriptor open for reading, so writers open for both.
    bool writes = mode != FileMode::kReadDenyWrite;
    OpenedFile opened = open_or_create(file, writes ? O_RDWR : O_RDONLY);
    auto file_opened = std::make_unique<PosixRandomFile>(std::move(opened.fd));
    if (!admit_sharing_mode(file_opened->fd(), mode)) raise(ErrorCode::kPermissionDenied);
    // A reset may have put its new file in place between our open and our lock: what a writer
    // wrote into the old one would be lost. A reader may go on reading the old one.
    if (writes) check_still_named(file.path, opened.status);
    return std::unique_ptr<RandomFile>(std::move(file_opened));
  });
}

std::unique_ptr<OutputFile> replace_shared_file(const std::string& directory,
                                                std::string_view name) {
  // Refused before anything is written, as the delete of DOS would be; the hold is let go
  // at once, and taken again for the rename.
  FoundFile old = use_found_file(directory, name, [](const FoundFile& file) {
    (void)hold_alone(file);
    return file;
  });
  sweep_leftover_temporaries(directory, {name});  // what killed resets left
  return std::make_unique<SharedReplacement>(directory, name, old);
}

}  // namespace murmlix
