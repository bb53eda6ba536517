/*
 * Judges the contents of a rumor output, a listing and a data file, each handed over whole as
 * bytes; no file is opened here. The listing and the data file are first cut into rumors, and
 * check_order then decides whether that sequence could have come about, filling whole_defaults and
 * appended, which the tests after the call rely on. A rumor output holds one rumor and is matched
 * directly. An error means the bytes cannot be right, while a circumstance leaves the decision to
 * the caller.
 */
#include "tests/load_checks.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "murmlix/reset.h"
#include "murmlix/version.h"

namespace murmlix::test {
namespace {

constexpr std::size_t kRecordLength = 512;
// Two of the 512 bytes hold the length, which leaves 510 for the text.
constexpr std::size_t kMaxTextLength = kRecordLength - 2;
constexpr std::string_view kTypedPrefix = "load rumor ";
constexpr std::string_view kColourReset = "\x1b[0m";

// The end test rejects trailing characters, so "7 " or "7x" gives nullopt, as does a number too
// large for int. A minus sign and leading zeros do parse; callers that mind must test for them.
std::optional<int> whole_number(std::string_view digits) {
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<int> appended_id(const std::string& text) {
  if (!text.starts_with(kTypedPrefix) || !text.ends_with(kColourReset)) return std::nullopt;
  // The prefix holds no escape character, so it cannot overlap the colour reset and the
  // subtraction cannot wrap. A 17-byte text for id 12 leaves 17 - 11 - 4 = 2 digits.
  std::optional<int> id = whole_number(std::string_view(text).substr(
      kTypedPrefix.size(), text.size() - kTypedPrefix.size() - kColourReset.size()));
  // Building the text again from the number rejects other spellings of it: "007" parses as 7 but
  // does not come out the same.
  if (!id || stored_rumor(*id) != text) return std::nullopt;
  return id;
}

// The order the programs store rumors in: a reset writes the defaults first, in order; the
// editor appends its rumors in the order they are typed (one sysop node types them).
void check_order(const std::vector<std::string>& rumors, int last_id, Finding& finding) {
  const std::vector<std::string> defaults = default_rumors();
  std::size_t k = 0;
  while (k < rumors.size() && k < defaults.size() && rumors[k] == defaults[k]) ++k;
  finding.whole_defaults = k == defaults.size();
  // Nothing may follow an incomplete run of defaults. If the rumors merely end there, no error is
  // set here, and the caller decides whether that is allowed.
  const bool part_of_the_defaults = k > 0 && !finding.whole_defaults;
  int previous = 0;
  for (; k < rumors.size(); ++k) {
    std::optional<int> id = appended_id(rumors[k]);
    // Starting from 0, the ids must rise strictly up to last_id, which also catches duplicates.
    // Gaps pass: 1, 3 is fine, since an editor run that was refused uses up its id without storing
    // a rumor.
    if (part_of_the_defaults || !id || *id <= previous || *id > last_id) {
      finding.error = "rumor " + std::to_string(k + 1) + " out of place: '" + rumors[k] + "'";
      return;
    }
    previous = *id;
    finding.appended.push_back(*id);
  }
}

}  // namespace

std::string typed_rumor(int id) { return std::string(kTypedPrefix) + std::to_string(id); }
std::string stored_rumor(int id) { return typed_rumor(id) + std::string(kColourReset); }

Finding check_rumor_output(const std::string& bytes, int last_id) {
  Finding finding;
  if (!bytes.starts_with("\r\n")) {
    finding.error = "no empty line first";
    return finding;
  }
  const std::string rumor = bytes.substr(2);
  const std::vector<std::string> defaults = default_rumors();
  if (rumor.empty()) {
    finding.circumstance =
        Circumstance::kEmptyDataFile;  // count 0: the pick lands past the records
  } else if (std::find(defaults.begin(), defaults.end(), rumor) == defaults.end()) {
    std::optional<int> id = appended_id(rumor);
    if (id && *id <= last_id) {
      // Handed back so that the caller can check that this editor run really saved.
      finding.appended = {*id};
    } else {
      finding.error = "not a rumor of the data file: '" + rumor + "'";
    }
  }
  return finding;
}

Finding check_listing(const std::string& bytes, int last_id) {
  Finding finding;
  const std::string head = std::string(28, ' ') + "  Murmlix " + std::string(kVersion) + "\r\n" +
                           std::string(28, ' ') + "- Rumor Listing -\r\n\r\nTotal Rumors listed: ";
  std::vector<std::string> lines;
  if (bytes.starts_with(head)) {
    // Only text closed by a line end becomes a line. An unfinished tail is dropped here but still
    // sits in bytes, so the comparison below fails on it.
    for (std::size_t at = head.size(), end; (end = bytes.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
      lines.push_back(bytes.substr(at, end - at));
    }
  }
  if (lines.empty()) {
    finding.error = "no head and count line";
    return finding;
  }
  // Rebuilt from the rumors it names, it must come out the same, byte for byte.
  std::vector<std::string> rumors;
  // The first line is the count, hence the - 1. The printed count is never parsed: "7 " above six
  // rumors is rebuilt as "6 " and differs.
  std::string rebuilt = head + std::to_string(lines.size() - 1) + " \r\n";
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::string number = " " + std::to_string(k) + " - ";
    // A wrongly numbered line becomes an empty rumor, which makes the rebuilt text differ.
    rumors.push_back(lines[k].starts_with(number) ? lines[k].substr(number.size()) : "");
    rebuilt += number + rumors.back() + "\r\n";
  }
  if (rebuilt != bytes) {
    finding.error = "not a whole listing of " + std::to_string(rumors.size()) + " rumors";
    return finding;
  }
  check_order(rumors, last_id, finding);
  if (finding.error.empty() && !rumors.empty() && !finding.whole_defaults &&
      rumors.front() == default_rumors().front()) {
    finding.error = "part of the defaults";  // a listing reads the data file while no one writes
  }
  if (rumors.empty()) finding.circumstance = Circumstance::kEmptyDataFile;
  return finding;
}

Finding check_data_file(const std::optional<std::string>& bytes, int last_id) {
  Finding finding;
  if (!bytes) {
    finding.circumstance = Circumstance::kResetRunning;  // between its delete and its create
    return finding;
  }
  if (bytes->empty()) {
    finding.circumstance = Circumstance::kEmptyDataFile;
    return finding;
  }
  // Each record: its length, its text, zeros up to the next record; the file ends after a text.
  std::vector<std::string> records;
  for (std::size_t at = 0; at < bytes->size(); at += kRecordLength) {
    const std::string label = "record " + std::to_string(records.size() + 1);
    // The length is stored low byte first; the casts keep bytes from 0x80 up from turning
    // negative. When the file ends inside the two length bytes, a length of 511 stands in, so that
    // the test below reports the record.
    const std::size_t length = at + 2 > bytes->size()
                                   ? kMaxTextLength + 1
                                   : static_cast<unsigned char>((*bytes)[at]) |
                                         static_cast<unsigned char>((*bytes)[at + 1]) << 8;
    const std::size_t text_end = at + 2 + length;
    const std::size_t next = std::min(at + kRecordLength, bytes->size());
    if (length > kMaxTextLength || text_end > bytes->size()) {
      finding.error = label + " cut short or too long";
      return finding;
    }
    // With only zeros left the search gives npos, which is never below next. A hit at next or
    // later belongs to a following record.
    if (bytes->find_first_not_of('\0', text_end) < next) {
      finding.error = label + " followed by other bytes than zeros up to the next record";
      return finding;
    }
    // Returns before the count and the order are looked at, so appended stays empty for this
    // state.
    if (next == bytes->size() && text_end != next) {
      finding.circumstance = Circumstance::kRecordBeingWritten;
      return finding;
    }
    records.push_back(bytes->substr(at + 2, length));
  }
  // The file is not empty, so the loop has stored at least this record.
  const std::string& count_text = records.front();
  // The reset writes "6", the editor " 7" and on; none yet while a save into an empty file runs.
  std::optional<int> count = count_text == "6"             ? std::optional(6)
                             : count_text.empty()          ? std::optional(0)
                             : count_text.starts_with(' ') ? whole_number(count_text.substr(1))
                                                           : std::nullopt;
  if (!count) {
    finding.error = "count record '" + count_text + "'";
    return finding;
  }
  const std::vector<std::string> rumors(records.begin() + 1, records.end());
  const int stored = static_cast<int>(rumors.size());
  // A save adds its rumor before raising the count, so one extra is allowed: a count of 6 may go
  // with 7 rumors, not with 8.
  if (stored > *count + 1) {
    finding.error = std::to_string(stored) + " rumors for a count of " + count_text;
    return finding;
  }
  finding.circumstance = stored == *count + 1 ? Circumstance::kSaveRunning
                         : stored < *count    ? Circumstance::kResetRunning
                                              : Circumstance::kNone;
  check_order(rumors, last_id, finding);
  // Two defaults under a count of 6 pass as a reset midway; two under a count of 2 do not.
  if (finding.error.empty() && !rumors.empty() && !finding.whole_defaults &&
      rumors.front() == default_rumors().front() &&
      finding.circumstance != Circumstance::kResetRunning) {
    finding.error = "part of the defaults, and no reset to be rebuilding it";
  }
  // An empty count is read as 0, so it passes only with exactly one rumor after it.
  if (count_text.empty() && finding.circumstance != Circumstance::kSaveRunning) {
    finding.error = "an empty count record, and no save to be raising it";
  }
  return finding;
}

}  // namespace murmlix::test
