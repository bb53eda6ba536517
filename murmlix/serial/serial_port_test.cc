/*
 * Drives SerialPort against a fake COM1 and a simulated clock, so that waits of seconds or minutes
 * can be checked by the time they end at. A test sets the modem lines, the rate at which queued
 * bytes leave and the bytes arriving, and changes them midway through the after_write and
 * after_pause hooks. The outcome is read from the error code raised, the bytes written and the
 * clock. The expected times follow from the 55 ms clock steps: a wait ends at the first step whose
 * total reaches the time-out.
 */
#include "murmlix/serial/serial_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/fake_env.h"
#include "testing/raised_code.h"

namespace murmlix {
namespace {

class SerialPortTest : public ::testing::Test {
 protected:
  SerialPortTest() { env.com1.emplace(); }

  test::FakeEnv env;
  test::FakeSerialLink& link = *env.com1;
};

TEST_F(SerialPortTest, OpenWaitsForDsrAndCdOnlyAndCountsInClockSteps) {
  // The open wait is ten times the longer of the DSR and CD time-outs, so CD1500 gives DSR 15000
  // ms too. That takes 273 whole steps, 273 * 55 = 15015. Lines that are not watched at the open,
  // CD by default and CTS, leave the clock at 40.
  const struct {
    std::string_view text;
    ModemLines lines;
    std::optional<ErrorCode> raised;
    std::uint64_t clock_ms;
  } cases[] = {
      // Starting 40 ms into a step, 182 whole steps reach 10000 ms 9970 ms later.
      {"COM1:", {.dsr = false}, ErrorCode::kDeviceTimeout, 10010},
      {"com1: ,,,,CD1500", {.cd = false}, ErrorCode::kDeviceTimeout, 15015},
      {"com1: ,,,,CD1500", {.dsr = false}, ErrorCode::kDeviceTimeout, 15015},
      {"COM1:", {.cd = false}, std::nullopt, 40},
      {"COM1:,,,,CS30", {.cts = false}, std::nullopt, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    env.com1.emplace();
    env.com1->lines = c.lines;
    env.clock_ms = 40;
    bool lines_on_while_open = false;
    EXPECT_EQ(test::raised_code([&] {
                SerialPort port(env, c.text);
                lines_on_while_open = env.com1->control_lines;
              }),
              c.raised);
    EXPECT_EQ(env.clock_ms, c.clock_ms);
    // Set only when the constructor returns, so it stays false in the cases that raise, although
    // DTR and RTS were already up during the wait.
    EXPECT_EQ(lines_on_while_open, !c.raised);
    // Either way the port object is gone by now, destroyed at the end of the lambda or unwound by
    // the failure, and must have given the port back without a close().
    EXPECT_FALSE(env.com1->control_lines);
    EXPECT_TRUE(env.com1->released);
  }
}

TEST_F(SerialPortTest, OpenConfiguresTheLineAndRefusesBadTextsBeforeTouchingTheDevice) {
  SerialPort port(env, "COM1:1200,O,8,2");
  EXPECT_EQ(link.settings, (LineSettings{1200, Parity::kOdd, 8, StopBits::kTwo}));

  env.com1.emplace();
  // The text is parsed before the port is opened, so a refused speed leaves the fake's settings
  // empty.
  EXPECT_EQ(test::raised_code([&] { SerialPort bad(env, "COM1:1234"); }), ErrorCode::kBadFileName);
  EXPECT_FALSE(env.com1->settings);
  env.com1.reset();
  EXPECT_EQ(test::raised_code([&] { SerialPort missing(env, "COM1:"); }),
            ErrorCode::kDeviceUnavailable);
}

TEST_F(SerialPortTest, ASendFailsWhenAWatchedLineStaysOffPastItsTimeOut) {
  const struct {
    std::string_view text;
    // The modem line that goes off after the second byte.
    bool ModemLines::*drops;
    std::optional<ErrorCode> raised;
    std::uint64_t clock_ms;
  } cases[] = {
      // A 30 ms time-out ends at the next clock step, 5 ms away.
      {"COM1:,N,8,1,CS30", &ModemLines::cts, ErrorCode::kDeviceTimeout, 55},
      {"COM1:,N,8,1,CS110", &ModemLines::cts, ErrorCode::kDeviceTimeout, 110},
      {"COM1:,N,8,1", &ModemLines::cts, ErrorCode::kDeviceTimeout, 1045},
      {"COM1:,N,8,1", &ModemLines::dsr, ErrorCode::kDeviceTimeout, 1045},
      {"COM1:,N,8,1,CD100", &ModemLines::cd, ErrorCode::kDeviceTimeout, 110},
      {"COM1:,N,8,1,CS0", &ModemLines::cts, std::nullopt, 50},
      {"COM1:,N,8,1", &ModemLines::cd, std::nullopt, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    env.com1.emplace();
    env.clock_ms = 50;
    test::FakeSerialLink& line = *env.com1;
    line.after_write = [&] {
      // The third byte is the first to find the line off, because queue checks the lines before
      // each write; hence "he" in the cases that fail.
      if (line.written.size() == 2) line.lines.*c.drops = false;
    };
    SerialPort port(env, c.text);
    EXPECT_EQ(test::raised_code([&] { port.send("hello"); }), c.raised);
    EXPECT_EQ(line.written, c.raised ? "he" : "hello");
    EXPECT_EQ(env.clock_ms, c.clock_ms);
  }
}

TEST_F(SerialPortTest, ALineBackWithinItsTimeOutLetsTheSendGoOn) {
  link.after_write = [&] {
    if (link.written == "he") link.lines.cts = false;
  };
  // CTS is back at 100 ms, before the time-out, and the clock expected below shows that the send
  // goes on at once instead of sitting the time-out through.
  link.after_pause = [&] {
    if (env.clock_ms >= 100) link.lines.cts = true;
  };
  SerialPort port(env, "COM1:,N,8,1,CS110");
  port.send("hello");
  EXPECT_EQ(link.written, "hello");
  EXPECT_EQ(env.clock_ms, 100);
}

TEST_F(SerialPortTest, OutputRulesOfAsciiAndBinaryMode) {
  // A tab sends at least one blank and stops at a multiple of 8: after abc it sends 5, after eight
  // letters 8 more. A backspace takes one off the column but never below 0, control bytes do not
  // count, and 7Fh and E1h do. Only the LF directly after a CR is dropped, so of two LFs after a
  // CR the second goes out. Close adds 1Ah in ASCII mode alone.
  const struct {
    std::string_view text;
    std::string_view bytes;
    std::string_view written;  // after the close
  } cases[] = {
      {"COM1:,,,,ASC", "abc\tX", "abc     X\x1A"},
      {"COM1:,,,,ASC", "\tX", "        X\x1A"},
      {"COM1:,,,,ASC", "abcdefgh\t", "abcdefgh        \x1A"},
      {"COM1:,,,,ASC", "a\r\nb", "a\rb\x1A"},
      {"COM1:,,,,ASC", "a\n\r\r\n\n", "a\n\r\r\n\x1A"},
      {"COM1:,,,,ASC", "abcdefghij\rab\tX", "abcdefghij\rab      X\x1A"},
      {"COM1:,,,,ASC", "abc\b\tX", "abc\b      X\x1A"},
      {"COM1:,,,,ASC", "\b\b\tX", "\b\b        X\x1A"},
      {"COM1:,,,,ASC", "\x01\x1B\tX", "\x01\x1B        X\x1A"},
      {"COM1:,,,,ASC", "\xE1\x7F\tX", "\xE1\x7F      X\x1A"},
      {"COM1:,,,,ASC", "", "\x1A"},
      {"COM1:", "a\tb\r\n\x1A", "a\tb\r\n\x1A"},
      {"COM1:", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " " << ::testing::PrintToString(c.bytes));
    env.com1.emplace();
    SerialPort port(env, c.text);
    port.send(c.bytes);
    port.close();
    EXPECT_EQ(env.com1->written, c.written);
  }
}

TEST_F(SerialPortTest, AtMost512BytesWaitAndCloseLetsThemAllGoBeforeDroppingTheLines) {
  // Slow enough that 600 bytes fill the 512-byte buffer during the send and leave a queue for
  // close to wait out.
  link.sent_per_pause = 10;
  SerialPort port(env, "COM1:");
  port.send(std::string(600, 'x'));
  EXPECT_EQ(link.most_unsent, 512u);
  EXPECT_TRUE(link.control_lines);
  port.close();
  EXPECT_EQ(link.written.size(), 600u);
  EXPECT_EQ(link.discarded, 0u);
  EXPECT_FALSE(link.control_lines);
  EXPECT_TRUE(link.released);
}

TEST_F(SerialPortTest, CloseStopsWaitingForTheQueueWhenALineStaysOff) {
  link.sent_per_pause = 1;
  // Without ASC, because the closing 1Ah would itself wait for CTS and raise a time-out before the
  // wait for the queue is reached.
  SerialPort port(env, "COM1:,,,,CS30");
  port.send(std::string(100, 'x'));
  link.lines.cts = false;
  // A line that is merely off ends the wait for the queue without an error; only a link that has
  // hung up makes close fail, once something was sent.
  EXPECT_EQ(test::raised_code([&] { port.close(); }), std::nullopt);
  EXPECT_GT(link.discarded, 0u);
  EXPECT_TRUE(link.released);
}

// A link whose other end has gone (a socket's caller who hung up) never comes back: DSR and CD
// fail at once, at the open and while sending, where a line that is only off is waited for.
TEST_F(SerialPortTest, AHungUpLinkIsNotWaitedFor) {
  constexpr ModemLines kHungUp{.cts = true, .dsr = false, .cd = false, .hung_up = true};
  for (std::string_view text : {"COM1: ,n,8,1,CS30,ASC", "com1: ,,,,CD1500"}) {
    SCOPED_TRACE(text);
    env.com1.emplace();
    env.com1->lines = kHungUp;
    env.clock_ms = 40;
    EXPECT_EQ(test::raised_code([&] { SerialPort port(env, text); }), ErrorCode::kDeviceTimeout);
    // The clock has not moved: comes_on gives up after its first look at the lines when the link
    // has hung up.
    EXPECT_EQ(env.clock_ms, 40u);
  }

  env.com1.emplace();
  env.clock_ms = 40;
  test::FakeSerialLink& line = *env.com1;
  line.after_write = [&] {
    if (line.written.size() == 2) line.lines = kHungUp;
  };
  SerialPort port(env, "COM1: ,n,8,1,CS30,ASC");
  EXPECT_EQ(test::raised_code([&] { port.send("hello"); }), ErrorCode::kDeviceTimeout);
  EXPECT_EQ(line.written, "he");
  EXPECT_EQ(env.clock_ms, 40u);
}

// Bytes the line took have not reached a caller who hung up before the close ended. A caller who
// hangs up after E's item, with nothing sent, is no failure.
TEST_F(SerialPortTest, CloseFailsWhenTheLinkHungUpAfterBytesWereSent) {
  const struct {
    std::string_view text;
    std::string_view sent;
    std::optional<ErrorCode> raised;
  } cases[] = {
      {"COM1: ,n,8,1,CS30,ASC", "hi", ErrorCode::kDeviceTimeout},
      {"COM1: ,n,8,1,CS30,ASC", "", ErrorCode::kDeviceTimeout},
      {"com1: ,,,,CD1500", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << " " << c.sent);
    env.com1.emplace();
    test::FakeSerialLink& line = *env.com1;
    // Close pauses before its last look at the lines, so the hang-up comes after the bytes were
    // taken and before that look.
    line.after_pause = [&] { line.lines = {.dsr = false, .cd = false, .hung_up = true}; };
    SerialPort port(env, c.text);
    port.send(c.sent);
    EXPECT_EQ(test::raised_code([&] { port.close(); }), c.raised);
    EXPECT_EQ(line.written.size(), c.sent.size() + (c.raised ? 1 : 0));
  }
}

// A caller who stops reading: the queue never gets shorter. Each wait counts from the last byte
// the line took, for the open wait (10 s at C1's settings).
TEST_F(SerialPortTest, OutputThatMakesNoProgressForTheOpenWaitIsADeviceTimeout) {
  const struct {
    std::size_t sent;
    bool in_close;
  } cases[] = {{600, false}, {100, true}};
  // With 600 bytes the 513th finds the buffer full and the wait fails inside send. With 100, all
  // of them and the 1Ah are taken, and close fails while waiting for the queue to empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    env.com1.emplace();
    env.com1->sent_per_pause = 0;
    env.clock_ms = 0;
    SerialPort port(env, "COM1: ,n,8,1,CS30,ASC");
    std::uint64_t last_taken_ms = 0;
    env.com1->after_write = [&] { last_taken_ms = env.clock_ms; };
    EXPECT_EQ(test::raised_code([&] {
                port.send(std::string(c.sent, 'x'));
                port.close();
              }),
              ErrorCode::kDeviceTimeout);
    EXPECT_EQ(env.com1->written.size(), c.in_close ? c.sent + 1 : 512u);
    EXPECT_GE(env.clock_ms - last_taken_ms, 10000u);
    // The wait ends on a clock step, so it may run over the 10000 ms by less than one step.
    EXPECT_LT(env.clock_ms - last_taken_ms, 10000u + 55u);
  }
}

TEST_F(SerialPortTest, OutputThatKeepsMovingHoweverSlowlyIsWaitedFor) {
  link.sent_per_pause = 0;
  link.after_pause = [&] {
    // One byte every 9 s: the queue moves within every open wait.
    if (env.clock_ms % 9000 < 5 && link.unsent > 0) --link.unsent;
  };
  SerialPort port(env, "COM1: ,n,8,1,CS30,ASC");
  // 512 bytes fit, so the 513th, the 514th and the 1Ah from close must each wait for one to leave,
  // which alone takes three 9 s turns. Each departure starts the 10 s wait afresh.
  port.send(std::string(514, 'x'));
  port.close();
  EXPECT_EQ(link.written.size(), 515u);
  EXPECT_GT(env.clock_ms, 3 * 9000u);
}

// E waits without limit for a caller who stays on the line, and ends when the carrier goes.
TEST_F(SerialPortTest, ReceiveWaitsForACallerOnTheLineAndFailsOnceTheCarrierIsGone) {
  const struct {
    bool ModemLines::*drops;  // nullptr: the caller stays and types after a minute
    std::optional<ErrorCode> raised;
    std::uint64_t clock_ms;
  } cases[] = {
      {nullptr, std::nullopt, 60005},
      {&ModemLines::cd, ErrorCode::kDeviceTimeout, 60000 + 1540},
      {&ModemLines::dsr, ErrorCode::kDeviceTimeout, 60000 + 1045},
  };
  for (const auto& c : cases) {
    env.com1.emplace();
    env.clock_ms = 0;
    test::FakeSerialLink& line = *env.com1;
    SerialPort port(env, "com1: ,,,,CD1500");
    line.after_pause = [&] {
      if (env.clock_ms < 60000 || !line.arriving.empty()) return;
      if (c.drops) {
        line.lines.*c.drops = false;
      } else {
        line.arriving.push_back({Received::Kind::kByte, 'y'});
      }
    };
    EXPECT_EQ(test::raised_code([&] { EXPECT_EQ(port.receive(), 'y'); }), c.raised);
    // One step of leeway: receive looks at the lines between input waits of up to 55 ms, so it may
    // notice the drop late.
    EXPECT_NEAR(static_cast<double>(env.clock_ms), static_cast<double>(c.clock_ms), 55.0);
  }
}

TEST_F(SerialPortTest, ReceiveWaitsForBytesLetsParityErrorsThroughAndReportsLineErrors) {
  using Kind = Received::Kind;
  const struct {
    std::vector<Received> arriving;
    std::string bytes;  // received before the outcome
    std::optional<ErrorCode> then;
  } cases[] = {
      {{{Kind::kByte, 'a'}, {Kind::kNothing}, {Kind::kParityError, 'b'}, {Kind::kByte, 'c'}},
       "abc",
       std::nullopt},
      {{{Kind::kByte, 'a'}, {Kind::kLineError, 'b'}}, "a", ErrorCode::kDeviceIoError},
      {{{Kind::kBufferOverflow, 'a'}}, "", ErrorCode::kCommunicationBufferOverflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    env.com1.emplace();
    env.com1->arriving.assign(c.arriving.begin(), c.arriving.end());
    SerialPort port(env, "COM1:");
    std::string got;
    // Exactly as many calls as bytes expected: in the first case one more would wait without
    // limit, as the caller stays on the line and nothing else arrives.
    for (std::size_t i = 0; i < c.bytes.size(); ++i) got.push_back(port.receive());
    EXPECT_EQ(got, c.bytes);
    if (c.then) {
      EXPECT_EQ(test::raised_code([&] { port.receive(); }), c.then);
    }
    // The entry that raised the error is taken off the line too, not left to be read again.
    EXPECT_TRUE(env.com1->arriving.empty());
  }
}

}  // namespace
}  // namespace murmlix
