// C1 and E under the traps of a run, on a fake COM1.
#include "murmlix/serial/serial_options.h"

#include <gtest/gtest.h>

#include <functional>

#include "murmlix/traps.h"
#include "testing/data_file_bytes.h"
#include "testing/fake_env.h"
#include "testing/fake_run.h"

namespace murmlix {
namespace {

const std::string kSerialHandler =
    std::string(kSerialHandlerLines[0]) + "\n" + std::string(kSerialHandlerLines[1]) + "\n";
const std::string kMainHandler = std::string(kMainHandlerLine) + "\n";

// What the console shows after the option ran on env's files and COM1.
std::string run_option(void (*option)(Context&), test::FakeEnv& env) {
  // Lends only its console, display and keyboard. The environment is the caller's, so the test can
  // inspect COM1 after the run.
  test::FakeRun fake;
  Context run{env, fake.console, fake.display, fake.keyboard};
  // A failure is caught here and its handler's lines land in the transcript, so an empty result
  // means the option ended without one.
  run_trapped(run, [&] { option(run); });
  return fake.transcript.text;
}

class SerialOptionsTest : public ::testing::Test {
 protected:
  SerialOptionsTest() {
    // The data file holds a single rumor, so the random pick has just one possible result.
    env.files["MURMLIX.DAT"] = test::data_file_bytes(" 1", {std::string("Hi there")});
    env.com1.emplace();
  }

  test::FakeEnv env;
};

TEST_F(SerialOptionsTest, ModemSendSendsTheRumorAndEndOfFileAndNothingElse) {
  EXPECT_EQ(run_option(modem_send, env), "");
  EXPECT_EQ(env.com1->settings, (LineSettings{300, Parity::kNone, 8, StopBits::kOne}));
  // In ASCII mode the close adds the 1Ah after the rumor.
  EXPECT_EQ(env.com1->written, "Hi there\x1A");
  EXPECT_FALSE(env.com1->control_lines);
  EXPECT_TRUE(env.com1->released);
}

// The cases stop the send at different points: opening a missing port, reading the rumor, waiting
// for DSR at the open and waiting for CTS. Each must show the serial handler's two lines once,
// with no byte sent and the control lines off.
TEST_F(SerialOptionsTest, EveryModemSendFailureShowsOnlyTheSerialHandlerOnce) {
  const struct {
    const char* what;
    std::function<void(test::FakeEnv&)> arrange;
  } cases[] = {
      {"no COM1", [](test::FakeEnv& e) { e.com1.reset(); }},
      {"broken data file",
       [](test::FakeEnv& e) { e.files["MURMLIX.DAT"] = std::string("\xFF\xFF", 2); }},
      {"DSR never on", [](test::FakeEnv& e) { e.com1->lines.dsr = false; }},
      {"CTS off from the start", [](test::FakeEnv& e) { e.com1->lines.cts = false; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes its own copy, so one broken setup does not reach the next.
    test::FakeEnv failing = env;
    c.arrange(failing);
    EXPECT_EQ(run_option(modem_send, failing), kSerialHandler);
    // Without a COM1 there is no port state to check.
    if (!failing.com1) continue;
    EXPECT_EQ(failing.com1->written, "");
    EXPECT_FALSE(failing.com1->control_lines);
  }
}

// The end-of-file byte cannot go: close fails once, and unwinding gives the port back silently.
TEST_F(SerialOptionsTest, ModemSendGivesUpOnAStuckEndOfFileAfterOneTimeOut) {
  // Turns CTS off once the whole rumor is out, so that only the end-of-file byte is left waiting.
  env.com1->after_write = [this] {
    if (env.com1->written == "Hi there") env.com1->lines.cts = false;
  };
  EXPECT_EQ(run_option(modem_send, env), kSerialHandler);
  EXPECT_EQ(env.com1->written, "Hi there");
  // CS30 allows 30 ms, which the fake clock counts as 55. A second try while unwinding would push
  // it further.
  EXPECT_EQ(env.clock_ms, 55u) << "one CTS time-out, no second try";
  EXPECT_FALSE(env.com1->control_lines);
  EXPECT_TRUE(env.com1->released);
}

TEST_F(SerialOptionsTest, SerialInputReadsOneItemWithoutEchoAndEnds) {
  for (char byte : std::string_view("  Yes,more")) {
    env.com1->arriving.push_back({Received::Kind::kByte, static_cast<unsigned char>(byte)});
  }
  EXPECT_EQ(run_option(serial_input, env), "");
  // The device text leaves speed, parity, data bits and stop bits empty, so these are the
  // defaults.
  EXPECT_EQ(env.com1->settings, (LineSettings{300, Parity::kEven, 7, StopBits::kOne}));
  // The two blanks, "Yes" and the comma that ends it are taken; the four bytes of "more" stay.
  EXPECT_EQ(env.com1->arriving.size(), 4u);
  EXPECT_EQ(env.com1->written, "");
  EXPECT_TRUE(env.com1->released);
}

// serial_input leaves run.trap as it finds it, so its failures show the main handler's line and
// not the serial one.
TEST_F(SerialOptionsTest, SerialInputFailuresGoToTheMainHandler) {
  const struct {
    const char* what;
    std::function<void(test::FakeEnv&)> arrange;
    // Only the missing carrier costs time: CD1500 makes the open wait 10 * 1500 = 15000 ms, and
    // the clock ends on 273 * 55 = 15015, the first multiple of 55 past it. The others fail at
    // once.
    std::uint64_t clock_ms;
  } cases[] = {
      {"no COM1", [](test::FakeEnv& e) { e.com1.reset(); }, 0},
      {"no carrier", [](test::FakeEnv& e) { e.com1->lines.cd = false; }, 15015},
      {"line error",
       [](test::FakeEnv& e) {
         // Stands in the queue in place of a byte, so the port opens normally and the first
         // receive fails.
         e.com1->arriving = {{Received::Kind::kLineError, 0}};
       },
       0},
      {"receive buffer full",
       [](test::FakeEnv& e) {
         e.com1->arriving = {{Received::Kind::kBufferOverflow, 0}};
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeEnv failing = env;
    c.arrange(failing);
    EXPECT_EQ(run_option(serial_input, failing), kMainHandler);
    EXPECT_EQ(failing.clock_ms, c.clock_ms);
  }
}

}  // namespace
}  // namespace murmlix
