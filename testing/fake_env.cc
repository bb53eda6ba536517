/*
 * Keeps files as strings in maps under upper-cased names and imitates sharing, refusals and
 * crashes on them. Open files hold a name rather than the bytes, so each access finds what the map
 * has at that moment. File operations pass through a shared counter first, which can run a hook or
 * raise before the operation touches any file. The table of holds decides which opens and
 * replacements are refused, and replacement text stays in its own object until commit.
 */
#include "testing/fake_env.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/ascii.h"

namespace murmlix::test {
namespace {

// Whether a hold in one sharing mode refuses an open in another: readers and writers exclude
// each other, the compatibility mode everybody.
bool excludes(FileMode held, FileMode asked) {
  // Two opens in the same mode get along, two writers included, unless that mode is
  // kReadWriteCompat.
  return held == FileMode::kReadWriteCompat || asked == FileMode::kReadWriteCompat || held != asked;
}

class FakeRandomFile : public RandomFile {
 public:
  FakeRandomFile(FakeEnv& env, std::string name, FileMode mode)
      : env_(env), name_(std::move(name)), mode_(mode) {
    env_.holds[name_].insert(mode_);
  }
  ~FakeRandomFile() override { let_go(); }

  std::size_t read_at(std::uint64_t offset, char* buffer, std::size_t size) override {
    env_.count_operation();
    const std::string& bytes = env_.files[name_];
    if (offset >= bytes.size()) return 0;
    std::size_t n = std::min<std::size_t>(size, bytes.size() - offset);
    std::memcpy(buffer, bytes.data() + offset, n);
    return n;
  }

  void write_at(std::uint64_t offset, std::string_view data) override {
    env_.count_operation();
    std::string& bytes = env_.files[name_];
    // A write past the end fills the gap with zeros: 3 bytes at offset 10 of a 4-byte file make it
    // 13 long, bytes 4 to 9 zero.
    if (bytes.size() < offset + data.size()) bytes.resize(offset + data.size(), '\0');
    bytes.replace(offset, data.size(), data);
  }

  void flush_to_disk() override {
    env_.count_operation();
    env_.on_disk[name_] = env_.files[name_];
  }

  void become_writer() override {
    env_.count_operation();
    if (mode_ != FileMode::kReadWriteCompat) throw std::logic_error("not a compatibility open");
    // Must come before mode_ changes, since let_go() finds the hold by mode_.
    let_go();
    mode_ = FileMode::kWriteDenyRead;
    env_.holds[name_].insert(mode_);
  }

 private:
  void let_go() {
    std::multiset<FileMode>& held = env_.holds[name_];
    // Erases one hold through its iterator; erasing by value would also drop those of other files
    // open in the same mode.
    held.erase(held.find(mode_));
    // An empty set left behind would still count as held, as the replacement checks only ask
    // whether the name is there.
    if (held.empty()) env_.holds.erase(name_);
  }

  FakeEnv& env_;
  std::string name_;
  FileMode mode_;
};

// A new version kept until commit, after which it takes nothing more.
class FakeOutputFile : public OutputFile {
 public:
  FakeOutputFile(FakeEnv& env, std::string name) : env_(env), name_(std::move(name)) {}
  void write(std::string_view data) override {
    env_.count_operation();
    if (committed_) raise(ErrorCode::kIllegalFunctionCall);
    pending_.append(data);
  }
  void commit() override {
    env_.count_operation();
    if (committed_) raise(ErrorCode::kIllegalFunctionCall);
    // Set before the replacement is tried, so a commit refused there cannot be repeated.
    committed_ = true;
    put_in_place();
  }

 protected:
  virtual void put_in_place() { env_.files[name_] = pending_; }

  FakeEnv& env_;
  std::string name_;
  std::string pending_;

 private:
  bool committed_ = false;
};

class FakeSharedReplacement : public FakeOutputFile {
 public:
  using FakeOutputFile::FakeOutputFile;

 private:
  // Flushed, then renamed over the old file while this process holds it.
  void put_in_place() override {
    // Checked again because a hold taken since replace_shared() must still refuse the commit,
    // leaving the old bytes in both maps.
    env_.check_replaceable(name_);
    env_.files[name_] = pending_;
    env_.on_disk[name_] = pending_;
  }
};

}  // namespace

void FakeEnv::count_operation() {
  ++operations;
  // Runs before the comparison, so the hook can still set fail_at for this very operation. With
  // fail_at 3, the third operation fails and the fourth goes through.
  if (before_operation) before_operation(operations);
  if (fail_at && operations == *fail_at) raise(fail_with);
}

void FakeEnv::check_replaceable(const std::string& name) {
  if (directories.contains(name)) raise(ErrorCode::kPathFileAccessError);
  if (!files.contains(name)) raise(ErrorCode::kFileNotFound);
  if (read_only.contains(name)) raise(ErrorCode::kPathFileAccessError);
  if (holds.contains(name)) raise(ErrorCode::kPermissionDenied);
}

// Unlike a shared file, an output may be missing beforehand.
void FakeEnv::check_output_replaceable(const std::string& name) {
  if (directories.contains(name) || read_only.contains(name)) {
    raise(ErrorCode::kPathFileAccessError);
  }
  if (holds.contains(name)) raise(ErrorCode::kPermissionDenied);
}

std::string* FakeEnv::find(std::string_view name) {
  auto it = files.find(ascii_upper(name));
  return it == files.end() ? nullptr : &it->second;
}

std::unique_ptr<RandomFile> FakeEnv::open_shared(std::string_view name, FileMode mode) {
  // Noted before anything can raise, so refused opens are listed too, spelled as the caller gave
  // them.
  opened.emplace_back(name);
  count_operation();
  const std::string key = ascii_upper(name);
  if (directories.contains(key) || (mode != FileMode::kReadDenyWrite && read_only.contains(key))) {
    raise(ErrorCode::kPathFileAccessError);
  }
  if (auto held = holds.find(key); held != holds.end()) {
    for (FileMode other : held->second) {
      if (excludes(other, mode)) raise(ErrorCode::kPermissionDenied);
    }
  }
  // Creates a missing file empty, even for reading, and leaves an existing one as it is.
  files.try_emplace(key);
  return std::make_unique<FakeRandomFile>(*this, key, mode);
}

std::unique_ptr<OutputFile> FakeEnv::replace_shared(std::string_view name) {
  count_operation();
  check_replaceable(ascii_upper(name));
  return std::make_unique<FakeSharedReplacement>(*this, ascii_upper(name));
}

std::unique_ptr<OutputFile> FakeEnv::replace_output(std::string_view name) {
  count_operation();
  check_output_replaceable(ascii_upper(name));
  return std::make_unique<FakeOutputFile>(*this, ascii_upper(name));
}

std::unique_ptr<SerialDevice> FakeEnv::open_serial() {
  if (!com1) raise(ErrorCode::kDeviceUnavailable);
  return std::make_unique<FakeSerialDevice>(*com1, clock_ms);
}

}  // namespace murmlix::test
