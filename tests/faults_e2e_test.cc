// Faults of the machine a board runs on, each against the operations it can hit: the answer the
// run gives, its exit status and every file left exactly as it must be. R, N, L and brisko on a
// read-only or directory data file and on a read-only murmlix.ans are rows of the bad-input
// table of rumor_store_e2e_test.cc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "build_config.h"
#include "common/ascii.h"
#include "files/replaced_file.h"
#include "murmlix/reset.h"
#include "murmlix/screens.h"
#include "murmlix/traps.h"
#include "testing/data_file_bytes.h"
#include "testing/scratch_directory.h"
#include "tests/board_operations.h"
#include "tests/brisko_report.h"
#include "tests/fast_clock.h"
#include "tests/process.h"

namespace murmlix::test {
namespace {

namespace fs = std::filesystem;

const std::string kHandler = std::string(kMainHandlerLine) + "\n";
const std::string kBanner = closing_banner() + "\n";
const std::string kBriskoBanner =
    std::string("Brisko v1.2 >7/2/91< - KORVAN -=[ ZYRK  ") + build::kBbsPhone + " ]=-\n";
const std::string kResetLine = "Creating murmlix.dat and adding 6 default rumors...\n";
const std::string kStored = kTypedRumor + "\x1b[0m";  // the editor ends every rumor with a reset
const std::string kOldRumorOutput = "\r\nan old rumor";
const std::string kOldListing = "an old listing\r\n";
const std::string kData = "MURMLIX.DAT";
const std::string kRumorOutput = "murmlix.ans";
const std::string kListing = "murmlixs.ans";
const std::string kFiller = "filler";
const std::string kDirectoryMark = "(directory)";

using Files = std::map<std::string, std::string>;  // name: bytes, or kDirectoryMark

using Operation = BoardOperation;

const Operation kR = board_operation("R");
const Operation kL = board_operation("L");
const Operation kN = board_operation("N");
const Operation kBrisko = board_operation("brisko");
const Operation kSave = board_operation("A");  // types a rumor and saves it
Operation replace(int rumor) {
  Operation replacing = kSave;
  replacing.name = "A replace " + std::to_string(rumor);
  replacing.keys = kTypedRumor + "\rr" + std::to_string(rumor) + "\r";
  return replacing;
}

struct Fault {
  std::string name;
  std::function<void(const fs::path&)> apply = [](const fs::path&) {};  // once the files exist
  std::vector<ResourceLimit> limits = {};
  std::vector<std::string> environment = {};
};

// What the run must print: exactly the text, brisko's report of a message, or (the editor, whose
// screen comes first) text at the end.
struct Expected {
  enum class Kind { kExactly, kBriskoReport, kEditorEnd } kind;
  std::string text;
};
Expected exactly(std::string text) { return {Expected::Kind::kExactly, std::move(text)}; }
Expected report(std::string message) { return {Expected::Kind::kBriskoReport, std::move(message)}; }
Expected editor_ends(std::string text) { return {Expected::Kind::kEditorEnd, std::move(text)}; }

struct Row {
  Fault fault;
  Operation operation;
  Files before;
  Expected out;
  Files changed = {};  // the entries that differ afterwards; every other one stays as it was
};

std::string listing_of(const std::vector<std::string>& rumors) {
  std::string listing =
      std::string(28, ' ') + "  Murmlix v2.3\xE1\r\n" + std::string(28, ' ') +
      "- Rumor Listing -\r\n\r\nTotal Rumors listed: " + std::to_string(rumors.size()) + " \r\n";
  for (std::size_t k = 0; k < rumors.size(); ++k) {
    listing += " " + std::to_string(k + 1) + " - " + rumors[k] + "\r\n";
  }
  return listing;
}

std::vector<std::string> numbered_rumors(int count) {
  std::vector<std::string> rumors;
  for (int k = 1; k <= count; ++k) rumors.push_back("r" + std::to_string(k));
  return rumors;
}

// The entries as text to read: bytes escaped, runs of zeros counted.
std::string shown(const Files& files) {
  std::string text;
  for (const auto& [name, bytes] : files) {
    text += "\n  " + name + ": \"";
    for (std::size_t i = 0; i < bytes.size();) {
      const unsigned char byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0) {
        const std::size_t end = std::min(bytes.find_first_not_of('\0', i), bytes.size());
        text += "<" + std::to_string(end - i) + " zeros>";
        i = end;
        continue;
      }
      if (byte < 0x20 || byte >= 0x7F) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        text += escaped;
      } else {
        text += static_cast<char>(byte);
      }
      ++i;
    }
    text += "\"";
  }
  return text;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry but the filler: its bytes and its permission bits.
std::pair<Files, std::map<std::string, fs::perms>> snapshot(const fs::path& directory) {
  Files files;
  std::map<std::string, fs::perms> permissions;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name == kFiller) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[name] = entry.is_directory() ? kDirectoryMark
                                       : std::string(std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>());
    permissions[name] = entry.status().permissions();
  }
  return {files, permissions};
}

Outcome run(const Operation& operation, const fs::path& directory, const Fault& fault) {
  Command command;
  command.argv = operation.argv;
  command.directory = directory;
  command.environment_changes = {"LC_ALL=C", "TZ=UTC", "MURMLIX_COM1=/nonexistent/com1"};
  command.environment_changes.insert(command.environment_changes.end(), fault.environment.begin(),
                                     fault.environment.end());
  command.input = operation.keys;
  command.limits = fault.limits;
  return run_command(command);
}

void check_output(const std::string& out, const Expected& expected) {
  switch (expected.kind) {
    case Expected::Kind::kExactly:
      EXPECT_EQ(out, expected.text);
      break;
    case Expected::Kind::kBriskoReport:
      EXPECT_TRUE(is_brisko_report(out, expected.text)) << out;
      break;
    case Expected::Kind::kEditorEnd:
      EXPECT_TRUE(out.ends_with(expected.text)) << out;
      if (expected.text == kHandler) {
        EXPECT_EQ(out.find("Rumor SAVED"), std::string::npos) << out;
        EXPECT_EQ(out.find("Rumor Replaced"), std::string::npos) << out;
      }
      break;
  }
}

// A tmpfs of 64 KiB mounted on a directory while it lives.
class TinyDisk {
 public:
  explicit TinyDisk(const fs::path& directory) : directory_(directory) {
    if (::mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
      error_ = std::strerror(errno);
    }
  }
  ~TinyDisk() {
    if (error_.empty()) ::umount2(directory_.c_str(), MNT_DETACH);
  }
  TinyDisk(const TinyDisk&) = delete;
  TinyDisk& operator=(const TinyDisk&) = delete;
  // Empty when mounted.
  const std::string& error() const { return error_; }

 private:
  fs::path directory_;
  std::string error_;
};

// Takes every block left on the directory's file system, and proves not one byte more fits.
void fill_up(const fs::path& directory) {
  const int fd = ::open((directory / kFiller).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  const int error = errno;
  ::close(fd);
  ASSERT_EQ(error, ENOSPC);
  const int probe = ::open((directory / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(probe, 0);
  EXPECT_EQ(::write(probe, "x", 1), -1);
  ::close(probe);
  fs::remove(directory / "probe");
}

class FaultsE2eTest : public ScratchDirectory {
 protected:
  // Every fault meets every operation that writes a board file: one the rows leave out fails.
  void run_rows(const std::vector<Row>& rows, bool on_tiny_disk) {
    for (const Operation& writer : operations_writing()) {
      EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                              [&](const Row& row) { return row.operation.argv == writer.argv; }))
          << writer.name << " writes a board file: give it a row for this fault";
    }
    int index = 0;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.fault.name + ", " + row.operation.name);
      const fs::path directory = fs::current_path() / ("row" + std::to_string(index++));
      fs::create_directory(directory);
      std::optional<TinyDisk> disk;
      if (on_tiny_disk) {
        disk.emplace(directory);
        ASSERT_EQ(disk->error(), "");
      }
      for (const auto& [name, bytes] : row.before) write_bytes(directory / name, bytes);
      row.fault.apply(directory);
      const auto [files_before, permissions_before] = snapshot(directory);

      const Outcome outcome = run(row.operation, directory, row.fault);
      fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add);

      EXPECT_EQ(outcome.exit_status, 0) << outcome.err;
      check_output(outcome.out, row.out);
      Files expected = files_before;
      for (const auto& [name, bytes] : row.changed) expected[name] = bytes;
      const auto [files_after, permissions_after] = snapshot(directory);
      EXPECT_TRUE(files_after == expected)
          << "left:" << shown(files_after) << "\nmust be:" << shown(expected);
      for (const auto& [name, permissions] : permissions_before) {
        if (permissions_after.contains(name)) {
          EXPECT_EQ(permissions_after.at(name), permissions) << name;
        }
      }
    }
  }
};

const std::string kSix = data_file_bytes("6", default_rumors());

// Labels: root
TEST_F(FaultsE2eTest, FullDiskLosesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting the tiny file system that fills up needs root";
  {
    fs::create_directory("probe");
    TinyDisk probe("probe");
    if (!probe.error().empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << probe.error();
  }
  const Fault full{"full disk", fill_up};
  // Records already on disk are rewritten in place, so the saved and the replaced rumor lie in a
  // block the file does not have yet: past 4096 bytes.
  const std::string seven = data_file_bytes(" 7", numbered_rumors(7));
  const std::string nine_counted_seven_stored = data_file_bytes(" 9", numbered_rumors(7));
  run_rows(
      {
          {full, kR, {{kData, kSix}, {kRumorOutput, kOldRumorOutput}}, exactly(kHandler)},
          {full, kBrisko, {{kData, kSix}, {kRumorOutput, kOldRumorOutput}}, report("Disk full")},
          {full, kL, {{kData, kSix}, {kListing, kOldListing}}, exactly(kHandler)},
          // The old file frees no block: the count itself finds no room, and nothing is stored.
          {full, kN, {{kData, ""}}, exactly(kResetLine + kHandler)},
          {full, kSave, {{kData, seven}}, editor_ends(kHandler)},
          {full, replace(9), {{kData, nine_counted_seven_stored}}, editor_ends(kHandler)},
      },
      /*on_tiny_disk=*/true);
}

TEST_F(FaultsE2eTest, EveryFaultGivesItsAnswerAndLosesNothing) {
  auto read_only = [](const std::string& name) {
    return [=](const fs::path& directory) {
      fs::permissions(directory / name, fs::perms::owner_read | fs::perms::group_read);
    };
  };
  const Fault read_only_data{"read-only data file", read_only(kData)};
  const Fault read_only_listing{"read-only murmlixs.ans", read_only(kListing)};
  // Not one write bit: what root, who may write anywhere, must still respect.
  const Fault read_only_directory{
      "read-only directory", [](const fs::path& directory) {
        fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec);
      }};
  const Fault data_directory{"data file a directory", [](const fs::path& directory) {
                               fs::create_directory(directory / kData);
                             }};
  auto size_limit = [](rlim_t bytes) {
    return Fault{.name = "file-size limit " + std::to_string(bytes),
                 .limits = {{RLIMIT_FSIZE, bytes}}};
  };
  const std::string one = data_file_bytes("1", {"r1"});
  // Cuts record 3 short, 5 bytes into its text.
  const rlim_t inside_record_3 = 2 * 512 + 2 + 5;

  run_rows(
      {
          {read_only_data,
           kL,
           {{kData, kSix}},
           exactly(kBanner),
           {{kListing, listing_of(default_rumors())}}},
          {read_only_data, kSave, {{kData, kSix}}, exactly(kHandler)},
          {read_only_listing, kL, {{kData, kSix}, {kListing, kOldListing}}, exactly(kHandler)},
          {read_only_directory,
           kR,
           {{kData, kSix}, {kRumorOutput, kOldRumorOutput}},
           exactly(kHandler)},
          {read_only_directory,
           kBrisko,
           {{kData, kSix}, {kRumorOutput, kOldRumorOutput}},
           report("Path/File access error")},
          {read_only_directory, kL, {{kData, kSix}, {kListing, kOldListing}}, exactly(kHandler)},
          {read_only_directory, kN, {{kData, kSix}}, exactly(kHandler)},
          {read_only_directory, kR, {}, exactly(kHandler)},  // no data file is created there
          // Writing a file that is there changes no directory entry.
          {read_only_directory,
           kSave,
           {{kData, one}},
           editor_ends("Rumor SAVED..."),
           {{kData, data_file_bytes(" 2", {"r1", kStored})}}},
          {data_directory, kSave, {}, exactly(kHandler)},
          {size_limit(3), kR, {{kData, one}, {kRumorOutput, kOldRumorOutput}}, exactly(kHandler)},
          {size_limit(3),
           kBrisko,
           {{kData, one}, {kRumorOutput, kOldRumorOutput}},
           report("Disk full")},
          {size_limit(64), kL, {{kData, one}, {kListing, kOldListing}}, exactly(kHandler)},
          // The reset's new file is cut short aside: the old one stays, and the cut one goes.
          {size_limit(inside_record_3), kN, {{kData, one}}, exactly(kResetLine + kHandler)},
          {size_limit(inside_record_3), kSave, {{kData, one}}, editor_ends(kHandler)},
          {size_limit(512 + 3), replace(1), {{kData, one}}, editor_ends(kHandler)},
      },
      /*on_tiny_disk=*/false);
}

// A client cut off from a replica may leave a name that answers "not connected" to every
// lookup on every mount: a temporary's first name so is passed over like a taken one.
TEST_F(FaultsE2eTest, ATemporarysNameAClusterLostIsPassedOver) {
  const Fault lost{.name = "first temporary names lost",
                   .environment = {"LD_PRELOAD=" LOST_ENTRIES_PATH,
                                   "LOST_ENTRIES=.murmlix.ans.0:.murmlixs.ans.0:.MURMLIX.DAT.0"}};
  const std::string one = data_file_bytes("1", {"r1"});
  const Files old_outputs = {{kData, one}, {kRumorOutput, kOldRumorOutput}};
  run_rows(
      {
          {lost, kR, old_outputs, exactly(kBanner), {{kRumorOutput, "\r\nr1"}}},
          {lost, kBrisko, old_outputs, exactly(kBriskoBanner), {{kRumorOutput, "\r\nr1"}}},
          {lost,
           kL,
           {{kData, one}, {kListing, kOldListing}},
           exactly(kBanner),
           {{kListing, listing_of({"r1"})}}},
          {lost, kN, {{kData, one}}, exactly(kResetLine), {{kData, kSix}}},
          {lost,
           kSave,
           {{kData, one}},
           editor_ends("Rumor SAVED..."),
           {{kData, data_file_bytes(" 2", {"r1", kStored})}}},
      },
      /*on_tiny_disk=*/false);
}

// The sysop's saves are on disk before they are reported done; the logon paths never wait for
// the disk, so a disk that cannot flush does not stop them.
TEST_F(FaultsE2eTest, AFlushThatFailsFailsTheSavesAndNothingElse) {
  const Fault failing_flush{.name = "failing flush",
                            .environment = {"LD_PRELOAD=" FAILING_FLUSH_PATH}};
  const std::string one = data_file_bytes("1", {"r1"});
  // What the editor's writes left is there, but nobody was told it was saved; the reset's new
  // file never takes the old one's place.
  run_rows(
      {
          {failing_flush,
           kSave,
           {{kData, one}},
           editor_ends(kHandler),
           {{kData, data_file_bytes(" 2", {"r1", kStored})}}},
          {failing_flush,
           replace(1),
           {{kData, one}},
           editor_ends(kHandler),
           {{kData, data_file_bytes("1", {kStored})}}},
          {failing_flush, kN, {{kData, one}}, exactly(kResetLine + kHandler)},
          {failing_flush, kR, {{kData, one}}, exactly(kBanner), {{kRumorOutput, "\r\nr1"}}},
          {failing_flush,
           kBrisko,
           {{kData, one}},
           exactly(kBriskoBanner),
           {{kRumorOutput, "\r\nr1"}}},
          {failing_flush, kL, {{kData, one}}, exactly(kBanner), {{kListing, listing_of({"r1"})}}},
      },
      /*on_tiny_disk=*/false);
}

// Other machines replace the files on a cluster file system: a lock call then finds the handle
// stale, and the data file's name is looked up again, as often as allowed. The data file's lock
// calls come first; a reader's third is the old output's check, which a replaced old output
// passes: the version that replaced it is replaced in turn.
TEST_F(FaultsE2eTest, AFileReplacedUnderItsNameIsLookedUpAgain) {
  // On the fast clock: the pauses between lookups take 127 ms a row that gives up.
  auto stale_handles = [](const std::string& calls, int after, int count) {
    std::vector<std::string> environment = fast_clock(STALE_HANDLES_PATH);
    environment.push_back("STALE_" + calls + "_AFTER=" + std::to_string(after));
    environment.push_back("STALE_" + calls + "=" + std::to_string(count));
    return environment;
  };
  auto stale = [&](int after, int count) {
    return Fault{.name = std::to_string(count) + " stale lock calls after " + std::to_string(after),
                 .environment = stale_handles("LOCKS", after, count)};
  };
  auto stale_lookups = [&](int after, int count) {
    return Fault{.name = std::to_string(count) + " stale lookups after " + std::to_string(after),
                 .environment = stale_handles("LOOKUPS", after, count)};
  };
  const int allowed = kLookupsOfAReplacedFile - 1;  // the last lookup finds it whole
  const std::string one = data_file_bytes("1", {"r1"});
  const Files old_outputs = {{kData, one}, {kRumorOutput, kOldRumorOutput}};
  run_rows(
      {
          {stale(0, allowed), kR, {{kData, one}}, exactly(kBanner), {{kRumorOutput, "\r\nr1"}}},
          {stale(2, allowed), kR, old_outputs, exactly(kBanner), {{kRumorOutput, "\r\nr1"}}},
          {stale(0, allowed),
           kBrisko,
           {{kData, one}},
           exactly(kBriskoBanner),
           {{kRumorOutput, "\r\nr1"}}},
          {stale(2, allowed),
           kBrisko,
           old_outputs,
           exactly(kBriskoBanner),
           {{kRumorOutput, "\r\nr1"}}},
          {stale(0, allowed),
           kL,
           {{kData, one}},
           exactly(kBanner),
           {{kListing, listing_of({"r1"})}}},
          {stale(0, allowed), kN, {{kData, one}}, exactly(kResetLine), {{kData, kSix}}},
          {stale(0, allowed),
           kSave,
           {{kData, one}},
           editor_ends("Rumor SAVED..."),
           {{kData, data_file_bytes(" 2", {"r1", kStored})}}},
          // Beyond that it is reported as the failure it is.
          {stale(0, kLookupsOfAReplacedFile), kR, {{kData, one}}, exactly(kHandler)},
          {stale(2, kLookupsOfAReplacedFile),
           kBrisko,
           old_outputs,
           exactly(kBriskoBanner),
           {{kRumorOutput, "\r\nr1"}}},
          {stale(0, kLookupsOfAReplacedFile), kBrisko, old_outputs, report("Device I/O error")},
          {stale(0, kLookupsOfAReplacedFile), kN, {{kData, one}}, exactly(kHandler)},
          // The lookup of the name itself finds it replaced: of the data file, of the output.
          {stale_lookups(0, allowed),
           kBrisko,
           old_outputs,
           exactly(kBriskoBanner),
           {{kRumorOutput, "\r\nr1"}}},
          {stale_lookups(1, allowed),
           kBrisko,
           old_outputs,
           exactly(kBriskoBanner),
           {{kRumorOutput, "\r\nr1"}}},
          {stale_lookups(0, allowed),
           kR,
           old_outputs,
           exactly(kBanner),
           {{kRumorOutput, "\r\nr1"}}},
          {stale_lookups(0, kLookupsOfAReplacedFile), kBrisko, old_outputs,
           report("Device I/O error")},
      },
      /*on_tiny_disk=*/false);
}

// Every lock is let go before its file is closed: on a FUSE file system the close may drop it
// only after returning, and the next run on another machine would find the file still held.
TEST_F(FaultsE2eTest, NoFileIsClosedWhileLocked) {
  const Fault probe{.name = "closes probed", .environment = {"LD_PRELOAD=" HELD_AT_CLOSE_PATH}};
  for (const Operation& operation : operations_writing()) {
    SCOPED_TRACE(operation.name);
    const fs::path directory = fs::current_path() / operation.name;
    fs::create_directory(directory);
    write_bytes(directory / kData, data_file_bytes("1", {"r1"}));
    write_bytes(directory / kRumorOutput, kOldRumorOutput);
    const Outcome outcome = run(operation, directory, probe);
    EXPECT_EQ(outcome.exit_status, 0);
    EXPECT_EQ(outcome.err, "");
  }
}

// A logon costs the same in a directory of a hundred thousand other files: the board's files are
// found under the spellings they have, and the leftovers of killed writers reclaimed, without a
// read of the directory.
TEST_F(FaultsE2eTest, NoLogonReadsTheDirectory) {
  const Fault probe{.name = "directory reads probed",
                    .environment = {"LD_PRELOAD=" DIRECTORY_READS_PATH}};
  const Operation c1 = board_operation("C1");  // its COM1 is missing, after the pick
  const std::vector<std::function<std::string(const std::string&)>> spellings = {
      [](const std::string& name) { return name; },
      [](const std::string& name) { return ascii_lower(name); },
      [](const std::string& name) { return ascii_upper(name); }};
  for (std::size_t spelling = 0; spelling < spellings.size(); ++spelling) {
    for (const Operation& operation : {kR, kBrisko, kL, c1}) {
      SCOPED_TRACE(operation.name + " with spelling " + std::to_string(spelling));
      const fs::path directory = fs::current_path() / (operation.name + std::to_string(spelling));
      fs::create_directory(directory);
      const auto& spelled = spellings[spelling];
      write_bytes(directory / spelled(kData), data_file_bytes("1", {"r1"}));
      write_bytes(directory / spelled(kRumorOutput), kOldRumorOutput);
      write_bytes(directory / spelled(kListing), kOldListing);
      const std::string output = spelled(operation.name == "L" ? kListing : kRumorOutput);
      const fs::path leftover = directory / ("." + output + ".0");
      write_bytes(leftover, "a killed writer's");
      fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::minutes(1));
      const Outcome outcome = run(operation, directory, probe);
      EXPECT_EQ(outcome.err, "");
      if (operation.name != c1.name) {
        EXPECT_EQ(outcome.exit_status, 0);
        EXPECT_NE(read_file(directory / output),
                  operation.name == "L" ? kOldListing : kOldRumorOutput);
        EXPECT_FALSE(fs::exists(leftover));
        EXPECT_EQ(entries(directory.string()).size(), 3u) << "a file missed";
      }
    }
  }
}

// The loader needs one descriptor to start a program: the fewest a node can run it with. Each run
// holds one file at a time, but the listing, which is written while the data file is open, and
// the reset, which holds the old data file while it renames the new one over it: both fail with
// the old files kept.
TEST_F(FaultsE2eTest, WithOneFreeDescriptorOnlyTheListingAndTheResetFail) {
#ifdef MURMLIX_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  const Fault one_descriptor{.name = "one free descriptor", .limits = {{RLIMIT_NOFILE, 4}}};
  const std::string one = data_file_bytes("1", {"r1"});
  run_rows(
      {
          {one_descriptor, kR, {{kData, one}}, exactly(kBanner), {{kRumorOutput, "\r\nr1"}}},
          {one_descriptor,
           kBrisko,
           {{kData, one}},
           exactly(kBriskoBanner),
           {{kRumorOutput, "\r\nr1"}}},
          {one_descriptor, kL, {{kData, one}, {kListing, kOldListing}}, exactly(kHandler)},
          {one_descriptor, kN, {{kData, one}}, exactly(kResetLine + kHandler)},
          {one_descriptor,
           kSave,
           {{kData, one}},
           editor_ends("Rumor SAVED..."),
           {{kData, data_file_bytes(" 2", {"r1", kStored})}}},
      },
      /*on_tiny_disk=*/false);
}

}  // namespace
}  // namespace murmlix::test
