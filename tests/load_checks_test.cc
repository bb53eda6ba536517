// The watcher's checks must see a damaged file, and name the circumstance a half-done one needs.
#include "tests/load_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "murmlix/reset.h"
#include "testing/data_file_bytes.h"

namespace murmlix::test {
namespace {

// Takes the rumors by value, so the caller's defaults stay as they are for the next case. The ids
// go in as given, which lets a case put them out of order.
std::vector<std::string> with(std::vector<std::string> rumors, const std::vector<int>& ids) {
  for (int id : ids) rumors.push_back(stored_rumor(id));
  return rumors;
}

// Written out separately from the head in check_listing, version included, so a change of kVersion
// or of the layout must be made here too, or the listings meant to be right will fail.
std::string listing(const std::vector<std::string>& rumors) {
  std::string text =
      std::string(28, ' ') + "  Murmlix v2.3\xE1\r\n" + std::string(28, ' ') +
      "- Rumor Listing -\r\n\r\nTotal Rumors listed: " + std::to_string(rumors.size()) + " \r\n";
  for (std::size_t k = 0; k < rumors.size(); ++k) {
    text += " " + std::to_string(k + 1) + " - " + rumors[k] + "\r\n";
  }
  return text;
}

TEST(LoadChecksTest, SeeDamageAndNameTheContextOfAHalfDoneFile) {
  const std::vector<std::string> defaults = default_rumors();
  const std::string six = data_file_bytes("6", defaults);
  // Ids 1 to 3 count as typed, and 4 is the first one too high.
  const int last_id = 3;
  struct Case {
    std::string name;
    std::function<Finding()> check;
    bool right;
    // Compared only when right is true; a right case that leaves it out therefore demands that no
    // circumstance be named.
    Circumstance circumstance = Circumstance::kNone;
  };
  // The returned check runs after the argument is gone, so it captures a copy of the bytes. The
  // optional keeps a missing file (nullopt) apart from an empty one ("").
  auto data = [&](const std::optional<std::string>& bytes) {
    return [=] { return check_data_file(bytes, last_id); };
  };
  auto output = [&](const std::string& bytes) {
    return [=] { return check_rumor_output(bytes, last_id); };
  };
  auto list = [&](const std::string& bytes) {
    return [=] { return check_listing(bytes, last_id); };
  };
  std::string gap_not_zero = six;
  // The second record starts at 512 and its text at 514, so offset 600 lies in the zeros behind
  // the first default as long as that is at most 86 bytes long.
  gap_not_zero[600] = 'x';
  std::string too_long = six;
  // These are the length bytes of the second record, low byte first: 0x01FF is 511, one more than
  // fits.
  too_long[512] = '\xFF';
  too_long[513] = '\x01';
  // The data cases turn on the count against the rumors stored: 6 with 7 is a save midway, 6 with
  // 8 an error, and 7 with 6 is named as a reset running, whichever write came first. An empty
  // count needs one rumor after it to be right. Ids 2, 1 fail because they do not rise. The cut
  // listing keeps its 115-byte head, so it is the rebuilding that must find the damage.
  const std::vector<Case> cases = {
      {"data: the defaults", data(six), true},
      {"data: two saved", data(data_file_bytes(" 8", with(defaults, {1, 3}))), true},
      {"data: saved into an empty file", data(data_file_bytes(" 1", with({}, {2}))), true},
      {"data: missing", data(std::nullopt), true, Circumstance::kResetRunning},
      {"data: empty", data(""), true, Circumstance::kEmptyDataFile},
      {"data: a reset midway", data(data_file_bytes("6", {defaults[0], defaults[1]})), true,
       Circumstance::kResetRunning},
      {"data: a save midway", data(data_file_bytes("6", with(defaults, {1}))), true,
       Circumstance::kSaveRunning},
      {"data: a save midway into an empty file", data(data_file_bytes("", with({}, {1}))), true,
       Circumstance::kSaveRunning},
      {"data: an empty count", data(data_file_bytes("", {})), false},
      {"data: count raised first", data(data_file_bytes(" 7", defaults)), true,
       Circumstance::kResetRunning},
      {"data: a record cut short", data(six.substr(0, six.size() - 1)), false},
      {"data: zeros after the last text", data(six + std::string(3, '\0')), true,
       Circumstance::kRecordBeingWritten},
      {"data: a byte between records", data(gap_not_zero), false},
      {"data: a length over 510", data(too_long), false},
      {"data: two past the count", data(data_file_bytes("6", with(defaults, {1, 2}))), false},
      {"data: saved out of order", data(data_file_bytes(" 8", with(defaults, {2, 1}))), false},
      {"data: a rumor not yet typed", data(data_file_bytes(" 7", with(defaults, {4}))), false},
      {"data: a count that is no count", data(data_file_bytes("six", defaults)), false},
      {"output: a default", output("\r\n" + defaults[3]), true},
      {"output: a saved one", output("\r\n" + stored_rumor(2)), true},
      {"output: from an empty data file", output("\r\n"), true, Circumstance::kEmptyDataFile},
      {"output: half a rumor", output("\r\n" + defaults[3].substr(0, 10)), false},
      {"output: no empty line first", output(defaults[3]), false},
      {"listing: the defaults and one saved", list(listing(with(defaults, {1}))), true},
      {"listing: of an empty data file", list(listing({})), true, Circumstance::kEmptyDataFile},
      {"listing: cut short", list(listing(defaults).substr(0, 300)), false},
      {"listing: part of the defaults", list(listing({defaults.begin(), defaults.end() - 1})),
       false},
      {"listing: a count that is not its lines",
       list(listing(defaults).replace(listing(defaults).find("listed: 6"), 9, "listed: 7")), false},
  };
  for (const Case& c : cases) {
    const Finding finding = c.check();
    // For a damaged file any error will do, as the wording is not compared; the case name and the
    // error are printed on a mismatch.
    EXPECT_EQ(finding.error.empty(), c.right) << c.name << ": " << finding.error;
    if (c.right) {
      EXPECT_EQ(finding.circumstance, c.circumstance) << c.name;
    }
  }
}

}  // namespace
}  // namespace murmlix::test
