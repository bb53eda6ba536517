// The Env's contract, run on the fake and on PosixEnv alike, so the fake the features' tests run
// on behaves as the programs' Env does. Each board makes the files a case starts from as its Env
// would find them; the cases then speak only through the Env.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "files/posix_env.h"
#include "testing/fake_env.h"
#include "testing/forwarding_env.h"
#include "testing/raised_code.h"
#include "testing/scratch_directory.h"

namespace murmlix {
namespace {

// Readers share with readers and writers with writers; a compatibility open shares with nobody,
// not even another of its kind.
constexpr FileMode kReader = FileMode::kReadDenyWrite;
constexpr FileMode kWriter = FileMode::kWriteDenyRead;
constexpr FileMode kCompat = FileMode::kReadWriteCompat;

// What a case starts from, made as each Env would find it.
template <typename AnEnv>
struct Board;

// Sets up through the fake's own containers, past its checks. Names are upper-cased on the way in,
// because that is how the fake keys its files.
template <>
struct Board<test::FakeEnv> {
  test::FakeEnv env;
  void set_up() {}
  void put(const std::string& name, const std::string& bytes) {
    env.files[ascii_upper(name)] = bytes;
  }
  void make_read_only(const std::string& name) { env.read_only.insert(ascii_upper(name)); }
  void make_directory(const std::string& name) { env.directories.insert(ascii_upper(name)); }
  std::optional<std::string> bytes_of(const std::string& name) {
    std::string* bytes = env.find(name);
    return bytes ? std::optional(*bytes) : std::nullopt;
  }
  // Upper-cased, sorted.
  std::vector<std::string> names() {
    // Files and directories are kept apart in the fake, so the joined list needs sorting: RO.DAT
    // followed by DIR.DAT becomes DIR.DAT, RO.DAT.
    std::vector<std::string> all;
    for (const auto& [name, bytes] : env.files) all.push_back(name);
    all.insert(all.end(), env.directories.begin(), env.directories.end());
    std::sort(all.begin(), all.end());
    return all;
  }
};

// In a scratch directory, as the programs work in the board's: the current one, or one below it
// that only the Env is told of.
class PosixBoard {
 public:
  // The Env is built before set_up() runs, so a subdirectory does not exist yet at this point; it
  // does by the time a case makes its first call.
  explicit PosixBoard(const std::string& directory) : env{directory}, directory_(directory) {}
  PosixEnv env;
  void set_up() {
    // The current directory is there already, and mkdir would fail on it. A failed ASSERT leaves
    // only this helper, not the case that called it.
    if (directory_ != ".") {
      ASSERT_EQ(::mkdir(directory_.c_str(), 0777), 0);
    }
  }
  void put(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the Env looks. A file already there is emptied first.
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  void make_read_only(const std::string& name) { ASSERT_EQ(::chmod(path(name).c_str(), 0444), 0); }
  void make_directory(const std::string& name) { ASSERT_EQ(::mkdir(path(name).c_str(), 0777), 0); }
  // The name as it is on disk.
  std::optional<std::string> bytes_of(const std::string& name) {
    // Opens exactly the spelling given, so a case that asks for "held.dat" after replacing
    // "HELD.DAT" also checks that the old spelling survived on disk.
    std::ifstream in(path(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> names() {
    std::vector<std::string> all;
    // The iterator gives names in no fixed order and includes whatever else lies there, so a
    // temporary file left behind by the Env makes the comparison fail.
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      all.push_back(ascii_upper(entry.path().filename().string()));
    }
    std::sort(all.begin(), all.end());
    return all;
  }

 private:
  std::string path(const std::string& name) const { return directory_ + "/" + name; }
  std::string directory_;
};

template <>
struct Board<PosixEnv> : PosixBoard {
  Board() : PosixBoard(".") {}
};

// PosixEnv given a board's directory that is not the current one.
struct PosixEnvOfASubdirectory {};

// The empty type only selects this specialization; the Env under test is still a PosixEnv. Here a
// name opened relative to the current directory, not the Env's, would miss the board's files.
template <>
struct Board<PosixEnvOfASubdirectory> : PosixBoard {
  Board() : PosixBoard("board") {}
};

template <typename AnEnv>
class EnvContract : public test::ScratchDirectory {
 protected:
  // The scratch directory has to be in place first, since the board makes its subdirectory
  // relative to the current one.
  void SetUp() override {
    test::ScratchDirectory::SetUp();
    board.set_up();
  }
  Env& env() { return board.env; }
  std::optional<ErrorCode> open_code(const std::string& name, FileMode mode) {
    // The opened file is a temporary that closes at once, so an admitted open holds nothing
    // afterwards. nullopt means it was admitted.
    return test::raised_code([&] { env().open_shared(name, mode); });
  }
  // A whole replacement of a shared file, from its start to its commit.
  std::optional<ErrorCode> replace_shared_code(const std::string& name) {
    // Covers both points at which a replacement can be refused, so the code alone does not tell
    // whether the start or the commit raised it.
    return test::raised_code([&] {
      auto replacement = env().replace_shared(name);
      replacement->write("new");
      replacement->commit();
    });
  }

  Board<AnEnv> board;
};

using Envs = ::testing::Types<test::FakeEnv, PosixEnv, PosixEnvOfASubdirectory>;
// Each TYPED_TEST below runs once per type, with a new fixture and board each time. Fixture
// members need this-> there, because the base class depends on the type parameter.
TYPED_TEST_SUITE(EnvContract, Envs);

// Enough for the short contents used here: at most the first 100 bytes, cut down to the count
// read_at() reports.
std::string read_all(RandomFile& file) {
  std::string bytes(100, '\0');
  bytes.resize(file.read_at(0, bytes.data(), bytes.size()));
  return bytes;
}

TYPED_TEST(EnvContract, EveryModeCreatesAMissingFileEmpty) {
  for (FileMode mode : {kReader, kWriter, kCompat}) {
    // The mode's number goes into the name so that each mode meets a file that is still missing.
    const std::string name = "NEW" + std::to_string(static_cast<int>(mode)) + ".DAT";
    auto file = this->env().open_shared(name, mode);
    EXPECT_EQ(read_all(*file), "") << name;
    EXPECT_EQ(this->board.bytes_of(name), "") << name;
  }
}

TYPED_TEST(EnvContract, SharingModesAdmitOnlyLikeWithLike) {
  const struct {
    FileMode held;
    FileMode second;
    bool admitted;
  } cases[] = {
      {kReader, kReader, true},  {kReader, kWriter, false}, {kReader, kCompat, false},
      {kWriter, kReader, false}, {kWriter, kWriter, true},  {kWriter, kCompat, false},
      {kCompat, kReader, false}, {kCompat, kWriter, false}, {kCompat, kCompat, false},
  };
  // Both opens come from this one process, so the rules must hold between two opens, not just
  // between two programs. The held file closes at the end of each round, leaving the next one a
  // free file.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "held " << static_cast<int>(c.held) << ", then " << static_cast<int>(c.second));
    auto held = this->env().open_shared("SHARED.DAT", c.held);
    // The second open spells the name in lower case: the sharing belongs to the file, not to the
    // spelling.
    EXPECT_EQ(this->open_code("shared.dat", c.second),
              c.admitted ? std::nullopt : std::optional(ErrorCode::kPermissionDenied));
  }
  // A compatibility open is admitted only when nobody else holds the file, so its success shows
  // that all earlier holds are gone.
  EXPECT_EQ(this->open_code("SHARED.DAT", kCompat), std::nullopt) << "a refusal holds nothing";
}

TYPED_TEST(EnvContract, ACompatibilityOpenBecomesAWritersWithoutLettingGo) {
  auto editor = this->env().open_shared("SHARED.DAT", kCompat);
  editor->write_at(0, "count");
  // From here other writers are admitted, while readers and compatibility opens are still refused.
  // The same handle goes on writing: "rumor" at offset 5 lands right behind the five bytes of
  // "count".
  editor->become_writer();
  EXPECT_EQ(this->open_code("SHARED.DAT", kReader), ErrorCode::kPermissionDenied);
  EXPECT_EQ(this->open_code("SHARED.DAT", kCompat), ErrorCode::kPermissionDenied);
  EXPECT_EQ(this->open_code("SHARED.DAT", kWriter), std::nullopt);
  editor->write_at(5, "rumor");
  EXPECT_EQ(read_all(*editor), "countrumor");
  editor.reset();
  EXPECT_EQ(this->open_code("SHARED.DAT", kCompat), std::nullopt) << "nothing left held";
}

TYPED_TEST(EnvContract, MatchesAnExistingFileWhateverTheCase) {
  this->board.put("murmlix.dat", "hello");
  EXPECT_EQ(read_all(*this->env().open_shared("MURMLIX.DAT", kReader)), "hello");
  // Writing at offset 0 replaces one byte and truncates nothing, so "hello" becomes "Jello". The
  // file closes at the end of the statement.
  this->env().open_shared("Murmlix.Dat", kWriter)->write_at(0, "J");
  EXPECT_EQ(this->board.bytes_of("murmlix.dat"), "Jello");
  // A second file created under another spelling would show up here as a second entry.
  EXPECT_EQ(this->board.names(), std::vector<std::string>{"MURMLIX.DAT"});
}

TYPED_TEST(EnvContract, WritesPastTheEndGrowTheFileExactly) {
  auto file = this->env().open_shared("DATA.DAT", kCompat);
  file->write_at(0, "ABC");
  file->write_at(10, "XY");  // past the end: the gap reads as zeros
  char buffer[10];
  // The file is now 12 bytes long, so a request for 10 from offset 8 yields the 4 that remain: two
  // zeros of the gap, then XY. A read starting at the very end yields 0 and raises nothing.
  ASSERT_EQ(file->read_at(8, buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), std::string("\0\0XY", 4));
  EXPECT_EQ(file->read_at(12, buffer, sizeof buffer), 0u);
  file->write_at(3, "DEFG");  // within: the length stays
  // DEFG fills offsets 3 to 6, leaving zeros at 7 to 9 and XY at 10 and 11. The explicit length
  // keeps the string from ending at the first zero.
  EXPECT_EQ(this->board.bytes_of("DATA.DAT"), std::string("ABCDEFG\0\0\0XY", 12));
}

TYPED_TEST(EnvContract, ReadOnlyFilesAndDirectoriesAreRefusedAsDosRefusesThem) {
  this->board.put("RO.DAT", "abc");
  this->board.make_read_only("RO.DAT");
  this->board.make_directory("DIR.DAT");
  const struct {
    const char* name;
    FileMode mode;
    std::optional<ErrorCode> expected;
  } cases[] = {
      {"ro.dat", kReader, std::nullopt},
      {"ro.dat", kWriter, ErrorCode::kPathFileAccessError},
      {"ro.dat", kCompat, ErrorCode::kPathFileAccessError},
      {"dir.dat", kReader, ErrorCode::kPathFileAccessError},
      {"dir.dat", kWriter, ErrorCode::kPathFileAccessError},
      {"dir.dat", kCompat, ErrorCode::kPathFileAccessError},
  };
  // A read-only file still admits readers, a directory admits no mode. Both refusals use the
  // path/file access code, distinct from the permission denied of a sharing conflict.
  for (const auto& c : cases) {
    EXPECT_EQ(this->open_code(c.name, c.mode), c.expected)
        << c.name << " in mode " << static_cast<int>(c.mode);
  }
  EXPECT_EQ(this->board.bytes_of("RO.DAT"), "abc");
  EXPECT_EQ(this->board.names(), (std::vector<std::string>{"DIR.DAT", "RO.DAT"}));
}

TYPED_TEST(EnvContract, ReplacesASharedFileOnlyWhereDosWouldDeleteIt) {
  this->board.make_directory("DIR.DAT");
  this->board.put("RO.DAT", "old");
  this->board.make_read_only("RO.DAT");
  this->board.put("held.dat", "old");
  // Unlike an open, a shared replacement does not create a missing file.
  EXPECT_EQ(this->replace_shared_code("MISSING.DAT"), ErrorCode::kFileNotFound);
  EXPECT_EQ(this->replace_shared_code("DIR.DAT"), ErrorCode::kPathFileAccessError);
  EXPECT_EQ(this->replace_shared_code("ro.dat"), ErrorCode::kPathFileAccessError);
  // Any hold blocks the replacement, a writer's too, although a second writer could have opened
  // the file.
  for (FileMode mode : {kReader, kWriter, kCompat}) {
    auto held = this->env().open_shared("HELD.DAT", mode);
    EXPECT_EQ(this->replace_shared_code("HELD.DAT"), ErrorCode::kPermissionDenied)
        << static_cast<int>(mode);
  }
  EXPECT_EQ(this->board.bytes_of("RO.DAT"), "old");
  EXPECT_EQ(this->board.bytes_of("held.dat"), "old");

  // The last holder went with its loop round, so the same call now succeeds.
  EXPECT_EQ(this->replace_shared_code("HELD.DAT"), std::nullopt);
  EXPECT_EQ(this->board.bytes_of("held.dat"), "new");
  EXPECT_EQ(this->board.names(), (std::vector<std::string>{"DIR.DAT", "HELD.DAT", "RO.DAT"}));
}

// Nobody is shut out while the new version is written; whoever holds the file at the commit
// keeps the old one.
TYPED_TEST(EnvContract, ASharedReplacementIsRefusedAtCommitByWhoeverHoldsTheFileThen) {
  this->board.put("DATA.DAT", "old");
  for (FileMode mode : {kReader, kWriter, kCompat}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto replacement = this->env().replace_shared("DATA.DAT");
    replacement->write("new");
    // Admitted in all three modes, though a replacement is under way: starting one takes no
    // lasting hold on the file.
    auto holder = this->env().open_shared("DATA.DAT", mode);
    EXPECT_EQ(test::raised_code([&] { replacement->commit(); }), ErrorCode::kPermissionDenied);
    EXPECT_EQ(read_all(*holder), "old");
  }
  auto replacement = this->env().replace_shared("DATA.DAT");
  replacement->write("new");
  // This reader is gone before the commit, so the refusal below comes from the read-only mark
  // alone, which was set after the replacement had started.
  EXPECT_EQ(read_all(*this->env().open_shared("DATA.DAT", kReader)), "old");
  this->board.make_read_only("DATA.DAT");
  EXPECT_EQ(test::raised_code([&] { replacement->commit(); }), ErrorCode::kPathFileAccessError);
  // Whatever the uncommitted version had written must disappear when it is dropped, so it goes
  // before the names are listed.
  replacement.reset();
  EXPECT_EQ(this->board.bytes_of("DATA.DAT"), "old");
  EXPECT_EQ(this->board.names(), std::vector<std::string>{"DATA.DAT"}) << "nothing left over";
}

TYPED_TEST(EnvContract, ReplacesAnOutputFileOnlyWhereItMayBeWritten) {
  this->board.put("RO.TXT", "old");
  this->board.make_read_only("RO.TXT");
  this->board.make_directory("DIR.TXT");
  this->board.put("HELD.TXT", "old");
  auto held = this->env().open_shared("HELD.TXT", kReader);
  const struct {
    const char* name;
    ErrorCode expected;
  } cases[] = {
      {"ro.txt", ErrorCode::kPathFileAccessError},
      {"dir.txt", ErrorCode::kPathFileAccessError},
      {"held.txt", ErrorCode::kPermissionDenied},
  };
  for (const auto& c : cases) {
    // Nothing is written or committed here, so the refusal has to come from replace_output()
    // itself. Even a reader's hold is enough for it.
    EXPECT_EQ(test::raised_code([&] { this->env().replace_output(c.name); }), c.expected) << c.name;
  }
  EXPECT_EQ(this->board.bytes_of("RO.TXT"), "old");
  EXPECT_EQ(this->board.bytes_of("HELD.TXT"), "old");
  EXPECT_EQ(this->board.names(), (std::vector<std::string>{"DIR.TXT", "HELD.TXT", "RO.TXT"}));
}

TYPED_TEST(EnvContract, AnOutputReplacesTheOldFileOnlyAtCommit) {
  this->board.put("RUMORS.TXT", "old");
  // Both outputs are temporaries dropped without a commit: the old file keeps its bytes, and
  // NEW.TXT never appears under its name.
  this->env().replace_output("rumors.txt")->write("dropped");
  this->env().replace_output("NEW.TXT")->write("dropped");
  EXPECT_EQ(this->board.bytes_of("RUMORS.TXT"), "old");
  EXPECT_EQ(this->board.names(), std::vector<std::string>{"RUMORS.TXT"});

  auto output = this->env().replace_output("rumors.txt");
  output->write("new ");
  output->write("list");
  EXPECT_EQ(this->board.bytes_of("RUMORS.TXT"), "old");
  output->commit();
  EXPECT_EQ(this->board.bytes_of("RUMORS.TXT"), "new list");
  // An output may be new, where a shared replacement of a missing file is refused.
  auto created = this->env().replace_output("NEW.TXT");
  created->write("made");
  created->commit();
  EXPECT_EQ(this->board.bytes_of("NEW.TXT"), "made");
  EXPECT_EQ(this->board.names(), (std::vector<std::string>{"NEW.TXT", "RUMORS.TXT"}));
}

// A committed version is final: nothing more goes into it, and it is not committed twice.
TYPED_TEST(EnvContract, ACommittedFileTakesNoMore) {
  this->board.put("DATA.DAT", "old");
  std::unique_ptr<OutputFile> outputs[] = {this->env().replace_shared("DATA.DAT"),
                                           this->env().replace_output("RUMORS.TXT")};
  // Both kinds of replacement follow the same rule, and the refused second write leaves the
  // committed bytes as they were.
  for (auto& output : outputs) {
    output->write("new");
    output->commit();
    EXPECT_EQ(test::raised_code([&] { output->write("more"); }), ErrorCode::kIllegalFunctionCall);
    EXPECT_EQ(test::raised_code([&] { output->commit(); }), ErrorCode::kIllegalFunctionCall);
  }
  EXPECT_EQ(this->board.bytes_of("DATA.DAT"), "new");
  EXPECT_EQ(this->board.bytes_of("RUMORS.TXT"), "new");
}

TYPED_TEST(EnvContract, SleepingLetsTheMonotonicClockPassAndTheDayStaysADay) {
  const std::uint64_t before = this->env().monotonic_ms();
  this->env().sleep_ms(20);
  // Only a lower bound is checked, since a sleep on a busy machine may take longer.
  EXPECT_GE(this->env().monotonic_ms() - before, 20u);
  const Single now = this->env().seconds_since_midnight();
  EXPECT_GE(now, 0.0f);
  EXPECT_LT(now, 86400.0f);
}

// A decorator on the forwarding Env: the Nth file operation (open, write, flush, commit) fails,
// as a full disk would, and the others reach the Env it wraps.
class NthOperationFails : public test::ForwardingEnv {
 public:
  // fail_at counts from 1. A number beyond the last operation lets everything through.
  NthOperationFails(Env& wrapped, int fail_at) : ForwardingEnv(wrapped), fail_at_(fail_at) {}

  std::unique_ptr<RandomFile> open_shared(std::string_view name, FileMode mode) override {
    // Counted before the call is passed on, so a failing operation never reaches the wrapped Env.
    count();
    // The file keeps a reference to this decorator for the shared count, so the decorator must
    // outlive the files and outputs it hands out.
    return std::make_unique<File>(*this, ForwardingEnv::open_shared(name, mode));
  }
  std::unique_ptr<OutputFile> replace_shared(std::string_view name) override {
    count();
    return std::make_unique<Output>(*this, ForwardingEnv::replace_shared(name));
  }

 private:
  class File : public test::ForwardingRandomFile {
   public:
    File(NthOperationFails& env, std::unique_ptr<RandomFile> file)
        : ForwardingRandomFile(std::move(file)), env_(env) {}
    void write_at(std::uint64_t offset, std::string_view bytes) override {
      env_.count();
      ForwardingRandomFile::write_at(offset, bytes);
    }
    void flush_to_disk() override {
      env_.count();
      ForwardingRandomFile::flush_to_disk();
    }

   private:
    NthOperationFails& env_;
  };
  class Output : public test::ForwardingOutputFile {
   public:
    Output(NthOperationFails& env, std::unique_ptr<OutputFile> output)
        : ForwardingOutputFile(std::move(output)), env_(env) {}
    // Only the commit counts for an output; its write() is not overridden and passes through
    // uncounted.
    void commit() override {
      env_.count();
      ForwardingOutputFile::commit();
    }

   private:
    NthOperationFails& env_;
  };

  void count() {
    // Equality, not "at least": exactly one operation fails, and those after it work again.
    if (++operations_ == fail_at_) raise(ErrorCode::kDiskFull);
  }

  int fail_at_;
  int operations_ = 0;
};

TYPED_TEST(EnvContract, AForwardingDecoratorFailsWhereItIsToldAndPassesTheRestOn) {
  // Open, write, flush; then replace: start, commit.
  const struct {
    // Counted in order: open 1, write 2, flush 3, start of the replacement 4, commit 5. At 3 the
    // write has already gone through, so "NEW" stays; at 6 nothing fails.
    int fail_at;
    std::string left;  // the file's bytes after the failure
  } cases[] = {
      {1, "old"}, {2, "old"}, {3, "NEW"}, {4, "NEW"}, {5, "NEW"}, {6, "replaced"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fail_at);
    this->board.put("DATA.DAT", "old");
    NthOperationFails env(this->env(), c.fail_at);
    auto code = test::raised_code([&] {
      {
        // The inner block closes the writer before the replacement starts; its own hold would
        // otherwise get the commit refused. When an operation raises, unwinding closes the file,
        // which frees it for the next round.
        auto file = env.open_shared("data.dat", kWriter);
        file->write_at(0, "NEW");
        file->flush_to_disk();
      }
      auto replacement = env.replace_shared("DATA.DAT");
      replacement->write("replaced");
      replacement->commit();
    });
    EXPECT_EQ(code, c.fail_at <= 5 ? std::optional(ErrorCode::kDiskFull) : std::nullopt);
    EXPECT_EQ(this->board.bytes_of("DATA.DAT"), c.left);
  }
}

// The fake's crash model, which no cheap test can watch on a real disk: a crash keeps what was
// flushed, and a shared file's replacement once committed.
TEST(FakeEnvCrashModel, ACrashKeepsWhatWasFlushedAndCommittedReplacements) {
  test::FakeEnv env;
  auto file = env.open_shared("DATA.DAT", kWriter);
  file->write_at(0, "flushed");
  file->flush_to_disk();
  // Changes only the current contents; the copy in on_disk stays at the last flush.
  file->write_at(0, "written");
  EXPECT_EQ(env.files["DATA.DAT"], "written");
  EXPECT_EQ(env.on_disk["DATA.DAT"], "flushed");
  file.reset();

  // Put straight into the current files, so it has never been on disk. The commit below takes the
  // new bytes there without a separate flush.
  env.files["OTHER.DAT"] = "old";
  auto replacement = env.replace_shared("other.dat");
  replacement->write("new");
  EXPECT_FALSE(env.on_disk.contains("OTHER.DAT")) << "not on disk before its commit";
  replacement->commit();
  EXPECT_EQ(env.on_disk["OTHER.DAT"], "new");
}

}  // namespace
}  // namespace murmlix
