/*
 * Feeds device texts to parse_device_text and compares the whole PortSettings, or the error
 * raised, with a table. Good texts cover defaults, letter case, blanks and the limits of each
 * field; the bad ones each break one rule.
 */
#include "murmlix/serial/device_text.h"

#include <gtest/gtest.h>

#include "testing/raised_code.h"

namespace murmlix {
namespace {

// Fills PortSettings in the order of its members. The DSR time-out is fixed at 1000 because no
// option of the device text changes it.
PortSettings settings(LineSettings line, int cts, int cd, bool ascii) {
  return {line, cts, 1000, cd, ascii};
}

TEST(DeviceTextTest, FieldsGiveTheirSettingsAndEmptyOnesTheDefaults) {
  constexpr auto kN = Parity::kNone;
  constexpr auto kE = Parity::kEven;
  // The open wait is ten times the longer of the CD and DSR time-outs: CD1500 gives 15000, while
  // CD500 stays below the DSR value of 1000 and gives 10000. "2 4 0 0" reads as 2400, as blanks
  // inside a field are dropped.
  const struct {
    std::string_view text;
    PortSettings expected;
    int open_wait_ms;
  } cases[] = {
      {"COM1: ,n,8,1,CS30,ASC", settings({300, kN, 8, StopBits::kOne}, 30, 0, true), 10000},
      {"com1: ,,,,CD1500", settings({300, kE, 7, StopBits::kOne}, 1000, 1500, false), 15000},
      {"COM1:", settings({300, kE, 7, StopBits::kOne}, 1000, 0, false), 10000},
      {"Com1:1200", settings({1200, kE, 7, StopBits::kOne}, 1000, 0, false), 10000},
      {"COM1:75", settings({75, kE, 7, StopBits::kTwo}, 1000, 0, false), 10000},
      {"COM1:110,,,", settings({110, kE, 7, StopBits::kTwo}, 1000, 0, false), 10000},
      {"COM1:110,,,1", settings({110, kE, 7, StopBits::kOne}, 1000, 0, false), 10000},
      {"COM1:19200,o,5,1.5",
       settings({19200, Parity::kOdd, 5, StopBits::kOneAndHalf}, 1000, 0, false), 10000},
      {"COM1:150,M,6,2", settings({150, Parity::kMark, 6, StopBits::kTwo}, 1000, 0, false), 10000},
      {"COM1: 2 4 0 0 ,\ts , 8,\t2",
       settings({2400, Parity::kSpace, 8, StopBits::kTwo}, 1000, 0, false), 10000},
      {"COM1:,,,,cs0,cd0,asc", settings({300, kE, 7, StopBits::kOne}, 0, 0, true), 10000},
      {"COM1:,,,,CD 65535", settings({300, kE, 7, StopBits::kOne}, 1000, 65535, false), 655350},
      {"COM1:,,,,CD500", settings({300, kE, 7, StopBits::kOne}, 1000, 500, false), 10000},
  };
  for (const auto& c : cases) {
    PortSettings got = parse_device_text(c.text);
    EXPECT_EQ(got, c.expected) << c.text;
    EXPECT_EQ(got.open_wait_ms(), c.open_wait_ms) << c.text;
  }
}

TEST(DeviceTextTest, AnyInvalidFieldIsABadFileName) {
  // Blanks are dropped only after the device name, so " COM1:" fails. Speeds must be in the list,
  // which refuses 0, 200 and 38400 although they are numbers. CS65536 is one above the limit, and
  // the last two texts end in an empty option.
  for (std::string_view text :
       {"COM2:",          "COM1",           "LPT1:",          " COM1:",        "COM1:200",
        "COM1:38400",     "COM1:0",         "COM1:x",         "COM1:,X",       "COM1:,NE",
        "COM1:,,4",       "COM1:,,9",       "COM1:,,78",      "COM1:,,,3",     "COM1:,,,1.0",
        "COM1:,,,,DS100", "COM1:,,,,RS",    "COM1:,,,,CS",    "COM1:,,,,CS-1", "COM1:,,,,CS65536",
        "COM1:,,,,CSx",   "COM1:,,,,CD1e3", "COM1:,,,,ASCII", "COM1:,,,,",     "COM1:,,,,ASC,"}) {
    EXPECT_EQ(test::raised_code([&] { parse_device_text(text); }), ErrorCode::kBadFileName) << text;
  }
}

}  // namespace
}  // namespace murmlix
