// Faults of the machine under the board's files, put at the file protocol's system calls in the
// test's own process (files/system_calls.h): a cluster's stale handles and names gone, a full
// disk, signals, a disk that cannot flush, and a kill at every call. Each row checks what the
// operation reports and every file left in the directory, temporaries included.
#include <gtest/gtest.h>
#include <linux/openat2.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/posix_env.h"
#include "files/replaced_file.h"
#include "files/system_calls.h"
#include "testing/raised_code.h"
#include "testing/scratch_directory.h"

namespace murmlix {
namespace {

namespace fs = std::filesystem;

// One call of the table as the test sees it.
struct Call {
  std::string name;     // the table's entry: "open", "rename", ...
  std::string path;     // what it names: the path given, or the file its descriptor is open on
  std::string to = {};  // rename's new name
  long flags = 0;       // open's and openat2's flags; the command of a lock call
  short lock_type = F_UNLCK;
};

// What a call does: goes through; fails with an errno before or (close, as Linux always closes)
// after doing its work; writes half of its bytes (write, pwrite); or ends the process there.
struct Verdict {
  enum Kind { kThrough, kFail, kFailAfter, kShort, kKill } kind = kThrough;
  int error = 0;
};
using Fault = std::function<Verdict(const Call&)>;

constexpr int kKilledStatus = 99;

// Puts its own entries in the table for its lifetime: every call is recorded, then the fault
// decides what it does.
class InterceptedCalls {
 public:
  explicit InterceptedCalls(Fault fault = [](const Call&) { return Verdict{}; })
      : fault_(std::move(fault)) {
    active_ = this;
    system_calls = intercepting();
  }
  ~InterceptedCalls() {
    system_calls = kSystemCalls;
    active_ = nullptr;
  }
  InterceptedCalls(const InterceptedCalls&) = delete;
  InterceptedCalls& operator=(const InterceptedCalls&) = delete;

  const std::vector<Call>& calls() const { return calls_; }

 private:
  static std::string named(int fd) {
    char link[PATH_MAX] = {};
    const std::string through = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(through.c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : std::string();
  }
  static std::size_t half(std::size_t size) { return std::max<std::size_t>(1, size / 2); }

  // real(cut) makes the call, with half its bytes when cut.
  template <typename Result, typename Real>
  static Result through(Call call, Real&& real) {
    active_->calls_.push_back(std::move(call));
    const Verdict verdict = active_->fault_(active_->calls_.back());
    switch (verdict.kind) {
      case Verdict::kThrough:
        return real(false);
      case Verdict::kShort:
        return real(true);
      case Verdict::kKill:
        ::_exit(kKilledStatus);
      case Verdict::kFailAfter:
        (void)real(false);
        break;
      case Verdict::kFail:
        break;
    }
    errno = verdict.error;
    return Result(-1);
  }

  static SystemCalls intercepting() {
    const SystemCalls& real = kSystemCalls;
    SystemCalls table = real;
    table.open = [](const char* path, int flags, mode_t mode) {
      return through<int>({"open", path, "", flags},
                          [&](bool) { return kSystemCalls.open(path, flags, mode); });
    };
    table.openat2 = [](const char* path, const open_how* how) {
      return through<int>({"openat2", path, "", static_cast<long>(how->flags)},
                          [&](bool) { return kSystemCalls.openat2(path, how); });
    };
    table.close = [](int fd) {
      return through<int>({"close", named(fd)}, [&](bool) { return kSystemCalls.close(fd); });
    };
    table.statx = [](int directory_fd, const char* path, int flags, unsigned mask,
                     struct statx* found) {
      return through<int>(
          {"statx", *path != '\0' ? std::string(path) : named(directory_fd)},
          [&](bool) { return kSystemCalls.statx(directory_fd, path, flags, mask, found); });
    };
    table.fstat = [](int fd, struct stat* status) {
      return through<int>({"fstat", named(fd)},
                          [&](bool) { return kSystemCalls.fstat(fd, status); });
    };
    table.lstat = [](const char* path, struct stat* status) {
      return through<int>({"lstat", path}, [&](bool) { return kSystemCalls.lstat(path, status); });
    };
    table.stat = [](const char* path, struct stat* status) {
      return through<int>({"stat", path}, [&](bool) { return kSystemCalls.stat(path, status); });
    };
    table.readlink = [](const char* path, char* target, size_t size) {
      return through<ssize_t>({"readlink", path},
                              [&](bool) { return kSystemCalls.readlink(path, target, size); });
    };
    table.lock = [](int fd, int command, struct flock* request) {
      return through<int>({"lock", named(fd), "", command, request->l_type},
                          [&](bool) { return kSystemCalls.lock(fd, command, request); });
    };
    table.duplicate = [](int fd) {
      return through<int>({"duplicate", named(fd)},
                          [&](bool) { return kSystemCalls.duplicate(fd); });
    };
    table.pread = [](int fd, void* buffer, size_t size, off_t offset) {
      return through<ssize_t>({"pread", named(fd)},
                              [&](bool) { return kSystemCalls.pread(fd, buffer, size, offset); });
    };
    table.pwrite = [](int fd, const void* bytes, size_t size, off_t offset) {
      return through<ssize_t>({"pwrite", named(fd)}, [&](bool cut) {
        return kSystemCalls.pwrite(fd, bytes, cut ? half(size) : size, offset);
      });
    };
    table.write = [](int fd, const void* bytes, size_t size) {
      return through<ssize_t>({"write", named(fd)}, [&](bool cut) {
        return kSystemCalls.write(fd, bytes, cut ? half(size) : size);
      });
    };
    table.ftruncate = [](int fd, off_t length) {
      return through<int>({"ftruncate", named(fd)},
                          [&](bool) { return kSystemCalls.ftruncate(fd, length); });
    };
    table.fsync = [](int fd) {
      return through<int>({"fsync", named(fd)}, [&](bool) { return kSystemCalls.fsync(fd); });
    };
    table.fdatasync = [](int fd) {
      return through<int>({"fdatasync", named(fd)},
                          [&](bool) { return kSystemCalls.fdatasync(fd); });
    };
    table.fchown = [](int fd, uid_t owner, gid_t group) {
      return through<int>({"fchown", named(fd)},
                          [&](bool) { return kSystemCalls.fchown(fd, owner, group); });
    };
    table.fchmod = [](int fd, mode_t mode) {
      return through<int>({"fchmod", named(fd)},
                          [&](bool) { return kSystemCalls.fchmod(fd, mode); });
    };
    table.rename = [](const char* from, const char* to) {
      return through<int>({"rename", from, to},
                          [&](bool) { return kSystemCalls.rename(from, to); });
    };
    table.unlink = [](const char* path) {
      return through<int>({"unlink", path}, [&](bool) { return kSystemCalls.unlink(path); });
    };
    // Recorded, and not slept: the tests need not wait for what they do not measure.
    table.nanosleep = [](const timespec*, timespec*) {
      return through<int>({"nanosleep", ""}, [&](bool) { return 0; });
    };
    table.getdents64 = [](int fd, void* buffer, size_t size) {
      return through<long>({"getdents64", named(fd)},
                           [&](bool) { return kSystemCalls.getdents64(fd, buffer, size); });
    };
    return table;
  }

  static inline InterceptedCalls* active_ = nullptr;
  Fault fault_;
  std::vector<Call> calls_;
};

const std::string kData = "MURMLIX.DAT";
const std::string kOutput = "murmlix.ans";
const std::string kOldData = std::string(512, 'o') + std::string(512, 'p');
const std::string kRecord = std::string(300, 'r');
const std::string kNewData = std::string(1536, 'n');
const std::string kOldOutput = "\r\nan old rumor";
const std::string kNewOutput = "\r\na new rumor";

using Files = std::map<std::string, std::string>;
const Files kBefore = {{kData, kOldData}, {kOutput, kOldOutput}};

// A run on the board's files: what it does through the Env (returning what it read), the files
// it leaves when it succeeds, the name it looks up and what it reads then.
struct Operation {
  std::string name;
  std::function<std::string(Env&)> run;
  Files after;
  std::string looked_up;
  std::string reads = {};
};

std::string with_record_at(std::size_t offset) {
  std::string data = kOldData;
  data.resize(std::max(data.size(), offset + kRecord.size()), '\0');
  data.replace(offset, kRecord.size(), kRecord);
  return data;
}

std::string read_through(Env& env, std::string_view name, FileMode mode) {
  auto file = env.open_shared(name, mode);
  std::string bytes(2048, '\0');
  bytes.resize(file->read_at(0, bytes.data(), bytes.size()));
  return bytes;
}

const Operation kRead{"read",
                      [](Env& env) { return read_through(env, kData, FileMode::kReadDenyWrite); },
                      kBefore, kData, kOldData};
// The editor's save of a record, into the file or past its end.
Operation record_write(std::size_t offset) {
  return {"record write at " + std::to_string(offset),
          [offset](Env& env) {
            auto file = env.open_shared(kData, FileMode::kReadWriteCompat);
            file->become_writer();
            file->write_at(offset, kRecord);
            file->flush_to_disk();
            return std::string();
          },
          {{kData, with_record_at(offset)}, {kOutput, kOldOutput}},
          kData};
}
const Operation kRecordWrite = record_write(512);
const Operation kReset{"reset",
                       [](Env& env) {
                         auto file = env.replace_shared(kData);
                         file->write(kNewData);
                         file->commit();
                         return std::string();
                       },
                       {{kData, kNewData}, {kOutput, kOldOutput}},
                       kData};
const Operation kRumorOutput{"rumor output",
                             [](Env& env) {
                               auto file = env.replace_output(kOutput);
                               file->write(kNewOutput);
                               file->commit();
                               return std::string();
                             },
                             {{kData, kOldData}, {kOutput, kNewOutput}},
                             kOutput};

bool writes_bytes(const Call& call) { return call.name == "write" || call.name == "pwrite"; }
bool flushes(const Call& call) { return call.name == "fsync" || call.name == "fdatasync"; }
bool takes_or_tests_lock(const Call& call) {
  return call.name == "lock" && (call.flags == F_OFD_GETLK || call.lock_type != F_UNLCK);
}
// find_file's lookup of a name: held with O_PATH.
bool looks_up(const Call& call, const std::string& name) {
  return call.name == "open" && (call.flags & O_PATH) != 0 && call.path == name;
}
int lookups_of(const std::vector<Call>& calls, const std::string& name) {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return looks_up(c, name); }));
}

// Fails the calls `which` picks with error, the first `times` of them, then lets them through.
Fault failing(std::function<bool(const Call&)> which, int error, int times = INT_MAX,
              Verdict::Kind kind = Verdict::kFail) {
  auto left = std::make_shared<int>(times);
  return [=](const Call& call) {
    if (!which(call) || *left == 0) return Verdict{};
    --*left;
    return Verdict{kind, error};
  };
}

class FileFaultsTest : public test::ScratchDirectory {
 protected:
  struct Row {
    Operation operation;
    Fault fault;
    std::optional<ErrorCode> code = std::nullopt;  // what the operation reports; none: success
    // The files afterwards; none: the operation's after or, when it fails, the files before.
    std::optional<Files> left = std::nullopt;
    int lookups = 0;  // of the name the operation looks up; 0: not checked
  };

  static Files files_here() {
    Files files;
    for (const std::string& name : entries()) files[name] = read_file(name);
    return files;
  }

  static void write_board(const Files& files) {
    for (const std::string& name : entries()) fs::remove(name);
    for (const auto& [name, bytes] : files) write_file(name, bytes);
  }

  void run_rows(const std::string& fault_name, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(fault_name + ", " + row.operation.name);
      write_board(kBefore);
      PosixEnv env{"."};
      std::vector<Call> calls;
      std::optional<ErrorCode> code;
      std::string read;
      {
        InterceptedCalls intercepted(row.fault);
        code = test::raised_code([&] { read = row.operation.run(env); });
        calls = intercepted.calls();
      }
      EXPECT_EQ(code, row.code);
      EXPECT_EQ(read, row.code ? "" : row.operation.reads);
      EXPECT_EQ(files_here(), row.left.value_or(row.code ? kBefore : row.operation.after));
      if (row.lookups != 0) {
        EXPECT_EQ(lookups_of(calls, row.operation.looked_up), row.lookups);
      }
    }
  }
};

// A cluster's other machines replace the files: the lock calls find the handle stale, and the name
// is looked up again, as often as allowed. The old output's check takes a replaced output for one
// nobody holds, and its temporary's lock for one the file system does not keep: it never fails.
TEST_F(FileFaultsTest, StaleLockCallsLookTheNameUpAgainAsOftenAsAllowed) {
  const int allowed = kLookupsOfAReplacedFile - 1;
  auto stale = [](int times) { return failing(takes_or_tests_lock, ESTALE, times); };
  const ErrorCode gave_up = ErrorCode::kDeviceIoError;
  run_rows(
      "stale lock calls",
      {
          {kRead, stale(allowed), std::nullopt, std::nullopt, kLookupsOfAReplacedFile},
          {kRecordWrite, stale(allowed), std::nullopt, std::nullopt, kLookupsOfAReplacedFile},
          // The first hold's lookups, then the leftovers' sweep's and the commit's.
          {kReset, stale(allowed), std::nullopt, std::nullopt, kLookupsOfAReplacedFile + 2},
          {kRumorOutput, stale(allowed), std::nullopt, std::nullopt, 1},
          {kRead, stale(kLookupsOfAReplacedFile), gave_up, std::nullopt, kLookupsOfAReplacedFile},
          {kRecordWrite, stale(kLookupsOfAReplacedFile), gave_up, std::nullopt,
           kLookupsOfAReplacedFile},
          {kReset, stale(kLookupsOfAReplacedFile), gave_up, std::nullopt, kLookupsOfAReplacedFile},
          {kRumorOutput, stale(INT_MAX), std::nullopt, std::nullopt, 1},
      });
}

// A client that checks every name with its servers answers ESTALE to the lookup itself when the
// name moved on meanwhile.
TEST_F(FileFaultsTest, StaleLookupsAreMadeAgainAsOftenAsAllowed) {
  const int allowed = kLookupsOfAReplacedFile - 1;
  auto stale = [](const std::string& name, int times) {
    return failing([name](const Call& call) { return looks_up(call, name); }, ESTALE, times);
  };
  const ErrorCode gave_up = ErrorCode::kDeviceIoError;
  run_rows(
      "stale lookups",
      {
          {kRead, stale(kData, allowed), std::nullopt, std::nullopt, kLookupsOfAReplacedFile},
          {kRecordWrite, stale(kData, allowed), std::nullopt, std::nullopt,
           kLookupsOfAReplacedFile},
          {kReset, stale(kData, allowed), std::nullopt, std::nullopt, kLookupsOfAReplacedFile + 2},
          {kRumorOutput, stale(kOutput, allowed), std::nullopt, std::nullopt,
           kLookupsOfAReplacedFile},
          {kRead, stale(kData, INT_MAX), gave_up, std::nullopt, kLookupsOfAReplacedFile},
          {kReset, stale(kData, INT_MAX), gave_up, std::nullopt, kLookupsOfAReplacedFile},
          {kRumorOutput, stale(kOutput, INT_MAX), gave_up, std::nullopt, kLookupsOfAReplacedFile},
      });
}

// The file found is gone by the time it is opened (renamed over or removed on another machine):
// every open of it, by name or through its handle, and the check of the name after a writer's
// lock, answer ENOENT until the name is looked up again. An old output gone is nobody's to hold.
TEST_F(FileFaultsTest, AFileGoneAfterItsLookupIsLookedUpAgain) {
  auto gone_until_looked_up_again = [](const std::string& name, bool at_the_check) {
    auto lookups = std::make_shared<int>(0);
    return Fault([=](const Call& call) {
      if (looks_up(call, name)) ++*lookups;
      const bool opens_it = (call.name == "open" || call.name == "openat2") &&
                            (call.flags & O_PATH) == 0 &&
                            (call.path == name || call.path.starts_with("/proc/self/fd/"));
      const bool checks_it = call.name == "statx" && call.path == name;
      if (*lookups == 1 && (at_the_check ? checks_it : opens_it)) {
        return Verdict{Verdict::kFail, ENOENT};
      }
      return Verdict{};
    });
  };
  run_rows(
      "gone after the lookup",
      {
          {kRead, gone_until_looked_up_again(kData, false), std::nullopt, std::nullopt, 2},
          {kRecordWrite, gone_until_looked_up_again(kData, false), std::nullopt, std::nullopt, 2},
          {kReset, gone_until_looked_up_again(kData, false), std::nullopt, std::nullopt, 4},
          {kRumorOutput, gone_until_looked_up_again(kOutput, false), std::nullopt, std::nullopt, 1},
          {kRecordWrite, gone_until_looked_up_again(kData, true), std::nullopt, std::nullopt, 2},
          {kReset, gone_until_looked_up_again(kData, true), std::nullopt, std::nullopt, 4},
      });
}

// A full disk: the new version of a file never takes the old one's place, and nothing of it is
// left; a record written in place, cut short, is undone, its bytes and the file's length.
TEST_F(FileFaultsTest, AFullDiskLeavesEveryFileAsItWas) {
  auto full = [] { return failing(writes_bytes, ENOSPC); };
  // The first write takes half its bytes, the next finds the disk full.
  auto full_midway = [] {
    auto writes = std::make_shared<int>(0);
    return Fault([=](const Call& call) {
      if (!writes_bytes(call)) return Verdict{};
      ++*writes;
      if (*writes == 1) return Verdict{Verdict::kShort};
      return *writes == 2 ? Verdict{Verdict::kFail, ENOSPC} : Verdict{};  // the undo goes through
    });
  };
  const ErrorCode disk_full = ErrorCode::kDiskFull;
  run_rows("full disk", {
                            {kRecordWrite, full(), disk_full},
                            {kRecordWrite, full_midway(), disk_full},
                            {record_write(kOldData.size()), full_midway(), disk_full},
                            {record_write(kOldData.size() - 100), full_midway(), disk_full},
                            {kReset, full(), disk_full},
                            {kReset, full_midway(), disk_full},
                            {kRumorOutput, full(), disk_full},
                            {kRumorOutput, full_midway(), disk_full},
                        });
}

// A signal that cuts a call short changes nothing: reads and writes are made again, and a close
// that says EINTR has closed.
TEST_F(FileFaultsTest, CallsASignalInterruptsChangeNothing) {
  for (const std::string name : {"pread", "pwrite", "write", "close"}) {
    auto interrupted = [&] {
      return failing([name](const Call& call) { return call.name == name; }, EINTR, 1,
                     name == "close" ? Verdict::kFailAfter : Verdict::kFail);
    };
    run_rows("EINTR from " + name, {
                                       {kRead, interrupted(), std::nullopt},
                                       {kRecordWrite, interrupted(), std::nullopt},
                                       {kReset, interrupted(), std::nullopt},
                                       {kRumorOutput, interrupted(), std::nullopt},
                                   });
  }
}

// The sysop's saves are on disk before they are reported done; the logon's output never waits for
// the disk. A reset whose rename is not flushed with its directory reports it, the new file in
// place.
TEST_F(FileFaultsTest, AFlushThatFailsFailsTheSavesAndNothingElse) {
  auto failing_flush = [] { return failing(flushes, EIO); };
  const Fault directory_unflushable = failing(
      [](const Call& call) { return call.name == "fsync" && call.path == fs::current_path(); },
      EIO);
  const ErrorCode io_error = ErrorCode::kDeviceIoError;
  run_rows("failing flush", {
                                {kRecordWrite, failing_flush(), io_error, kRecordWrite.after},
                                {kReset, failing_flush(), io_error},
                                {kReset, directory_unflushable, io_error, kReset.after},
                                {kRumorOutput, failing_flush(), std::nullopt},
                                {kRead, failing_flush(), std::nullopt},
                            });
}

// The new data file is flushed before it is renamed over the old one, and the directory after,
// so a crash leaves one of them, whole.
TEST_F(FileFaultsTest, AResetsFileIsFlushedBeforeItsRenameAndItsDirectoryAfter) {
  write_board(kBefore);
  PosixEnv env{"."};
  InterceptedCalls intercepted;
  kReset.run(env);
  const std::vector<Call>& calls = intercepted.calls();
  const auto rename = std::find_if(calls.begin(), calls.end(), [](const Call& call) {
    return call.name == "rename" && call.to == kData;
  });
  ASSERT_NE(rename, calls.end());
  const std::string temporary = (fs::current_path() / rename->path).string();
  const auto data_flush = std::find_if(calls.begin(), rename, [&](const Call& call) {
    return call.name == "fdatasync" && call.path == temporary;
  });
  EXPECT_NE(data_flush, rename) << "the new file flushed before the rename";
  EXPECT_TRUE(std::none_of(data_flush, rename, writes_bytes)) << "nothing written after its flush";
  EXPECT_TRUE(std::any_of(rename, calls.end(), [](const Call& call) {
    return call.name == "fsync" && call.path == fs::current_path();
  })) << "the directory flushed after the rename";
}

// Killed at each call in turn, until a run is not killed at all: each file is the old one or the
// new one, whole, with its permissions; what the killed run left beside it, the next run of the
// same operation removes once nobody has written it for a few seconds. The output's rename is its
// last call: no run is killed after it.
TEST_F(FileFaultsTest, KilledAtAnyCallEveryFileIsTheOldOneOrTheNewOne) {
  const struct {
    Operation operation;
    bool calls_after_the_change;
  } cases[] = {{kRecordWrite, true}, {kReset, true}, {kRumorOutput, false}};
  for (const auto& [operation, calls_after_the_change] : cases) {
    SCOPED_TRACE(operation.name);
    auto run_in_child = [&](int kill_at) {
      const pid_t child = ::fork();
      if (child == 0) {
        int calls = 0;
        InterceptedCalls intercepted(
            [&](const Call&) { return ++calls == kill_at ? Verdict{Verdict::kKill} : Verdict{}; });
        PosixEnv env{"."};
        const bool failed = test::raised_code([&] { operation.run(env); }).has_value();
        ::_exit(failed ? 1 : 0);
      }
      int status = 0;
      EXPECT_EQ(::waitpid(child, &status, 0), child);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    bool old_seen = false;
    bool new_seen = false;
    for (int call = 1;; ++call) {
      SCOPED_TRACE("killed at call " + std::to_string(call));
      write_board(kBefore);
      fs::permissions(kData,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      const int status = run_in_child(call);
      if (status == 0) {
        EXPECT_EQ(files_here(), operation.after);
        break;
      }
      ASSERT_EQ(status, kKilledStatus);
      Files left = files_here();
      for (const auto& [name, bytes] : kBefore) {
        EXPECT_TRUE(left[name] == bytes || left[name] == operation.after.at(name)) << name;
      }
      old_seen = old_seen || (left[kData] == kOldData && left[kOutput] == kOldOutput);
      new_seen = new_seen || (left[kData] == operation.after.at(kData) &&
                              left[kOutput] == operation.after.at(kOutput));
      EXPECT_EQ(fs::status(kData).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      for (const auto& [name, bytes] : left) {
        if (!kBefore.contains(name)) {
          fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::minutes(1));
        }
      }
      ASSERT_EQ(run_in_child(0), 0);
      EXPECT_EQ(files_here(), operation.after);
      ASSERT_LT(call, 200) << "an operation makes only so many calls";
    }
    EXPECT_TRUE(old_seen) << "killed before the change";
    EXPECT_EQ(new_seen, calls_after_the_change) << "killed after the change";
  }
}

}  // namespace
}  // namespace murmlix
