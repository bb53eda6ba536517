/*
 * Feeds byte strings to InputItemEnd and skip_input_item and checks where an item ends, first
 * through a SerialPort on a fake COM1, then byte by byte without a port. What the caller sent is
 * queued on the fake before the port opens. The bytes judged part of the item are collected, and
 * what is left in the queue shows that nothing past the end was read. The last test holds the
 * discarding reader to the same ends.
 */
#include "murmlix/serial/input_item.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/fake_env.h"

namespace murmlix {
namespace {

using namespace std::literals;

// COM1 with what the caller sent waiting on it.
struct CallerSent {
  explicit CallerSent(std::string_view sent) {
    env.com1.emplace();
    for (char byte : sent) {
      env.com1->arriving.push_back({Received::Kind::kByte, static_cast<unsigned char>(byte)});
    }
  }
  std::string unread() const {
    std::string bytes;
    for (const Received& left : env.com1->arriving) bytes.push_back(static_cast<char>(left.byte));
    return bytes;
  }
  test::FakeEnv env;
};

// The bytes of the item, as InputItemEnd parts them from what the caller sends.
std::string read_input_item(SerialPort& port) {
  // One InputItemEnd serves one item: kEnd does not put it back to the leading-blanks state, so a
  // second item needs a new one.
  InputItemEnd end;
  std::string item;
  for (;;) {
    const unsigned char byte = port.receive();
    switch (end.next(byte)) {
      case InputItemEnd::Verdict::kNotPart:
        break;
      case InputItemEnd::Verdict::kPart:
        item.push_back(static_cast<char>(byte));
        break;
      case InputItemEnd::Verdict::kEnd:
        return item;
    }
  }
}

TEST(InputItemTest, ItemEndsAsTheCallerTypesItAndNothingPastItIsRead) {
  // The sv suffix keeps the NULs, where a plain literal would stop at the first. In the case a,
  // LF, CR, b, CR, c the LF is dropped, the CR right after it is kept, and the second CR, which
  // follows b, ends the item and leaves c unread.
  const struct {
    std::string_view sent;
    std::string_view item;
    std::string_view unread;
  } cases[] = {
      {"\"a,b\rc\"rest", "a,b\rc", "rest"},
      {"ab,cd", "ab", "cd"},
      {"ab\rcd", "ab", "cd"},
      {",x", "", "x"},
      {"a\nb\n,c", "ab", "c"},
      {"a\n\rb\rc", "a\rb", "c"},
      {"a\n\0\rb,"sv, "a\rb", ""},
      {"a\0b\0,"sv, "ab", ""},
      {"   x y\t,z", "x y\t", "z"},
      {"  \"q\",", "q", ","},
      {"\r\n", "", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sent));
    CallerSent line(c.sent);
    SerialPort port(line.env, "COM1:");
    EXPECT_EQ(read_input_item(port), c.item);
    EXPECT_EQ(line.unread(), c.unread);
    EXPECT_EQ(line.env.com1->written, "") << "nothing is echoed";
  }
}

// The verdict on each byte, one letter each: '.' not part of the item, 'p' part, 'E' its end.
TEST(InputItemTest, EachByteIsJudgedFromTheQuotingStateAlone) {
  // One byte for the state and one for the line-feed flag.
  static_assert(sizeof(InputItemEnd) <= 2, "nothing of the item itself is kept");
  const struct {
    std::string_view sent;
    std::string_view verdicts;
  } cases[] = {
      {"  \"a,\r\"", "...pppE"},
      {"\"\"", ".E"},
      {"x\"y,", "pppE"},
      {" \t x,", ".pppE"},
      {"a\n\0\r,"sv, "p..pE"},
      {"\n\r\r", ".pE"},
      {"\0\n\0\r\n\r"sv, "...p.p"},
      {",", "E"},
      {"\r", "E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sent));
    InputItemEnd end;
    std::string verdicts;
    for (char byte : c.sent) {
      switch (end.next(static_cast<unsigned char>(byte))) {
        case InputItemEnd::Verdict::kNotPart:
          verdicts += '.';
          break;
        case InputItemEnd::Verdict::kPart:
          verdicts += 'p';
          break;
        case InputItemEnd::Verdict::kEnd:
          verdicts += 'E';
          break;
      }
    }
    EXPECT_EQ(verdicts, c.verdicts);
  }
}

// skip_input_item returns nothing, so the bytes left unread show where it stopped.
TEST(InputItemTest, ASkippedItemEndsWhereAReadOneDoes) {
  const struct {
    std::string_view sent;
    std::string_view unread;
  } cases[] = {
      {"  \"a,b\rc\"rest", "rest"},
      {"a\n\rb\rc", "c"},
      {"\r\n", "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sent));
    CallerSent line(c.sent);
    SerialPort port(line.env, "COM1:");
    skip_input_item(port);
    EXPECT_EQ(line.unread(), c.unread);
    EXPECT_EQ(line.env.com1->written, "") << "nothing is echoed";
  }
}

}  // namespace
}  // namespace murmlix
