#include "platform/run_settings.h"

#include <gtest/gtest.h>

namespace murmlix {
namespace {

using Kind = Com1Choice::Kind;

TEST(RunSettingsTest, TheLineIsChosenFromTheDropFileOrTheNameOfComOne) {
  const struct {
    const char* door32;
    const char* com1;
    Com1Choice chosen;
  } cases[] = {
      {nullptr, nullptr, {Kind::kDefaultDevice, ""}},
      {nullptr, "/dev/pts/7", {Kind::kDevice, "/dev/pts/7"}},
      {nullptr, "", {Kind::kDevice, ""}},
      {"/bbs/node1/DOOR32.SYS", "/dev/pts/7", {Kind::kDropFile, "/bbs/node1/DOOR32.SYS"}},
      {"", "stdio", {Kind::kDropFile, ""}},
      {nullptr, "stdio", {Kind::kStandardStreams, ""}},
      {nullptr, "STDIO", {Kind::kDevice, "STDIO"}},
      {nullptr, "fd:0", {Kind::kDescriptor, "", 0, false}},
      {nullptr, "fd:12", {Kind::kDescriptor, "", 12, false}},
      {nullptr, "telnet:fd:5", {Kind::kDescriptor, "", 5, true}},
      {nullptr, "fd:", {Kind::kUnusable, ""}},
      {nullptr, "fd:-1", {Kind::kUnusable, ""}},
      {nullptr, "fd: 3", {Kind::kUnusable, ""}},
      {nullptr, "fd:3x", {Kind::kUnusable, ""}},
      {nullptr, "fd:99999999999", {Kind::kUnusable, ""}},
      {nullptr, "telnet:fd:", {Kind::kUnusable, ""}},
      {nullptr, "telnet:/dev/pts/1", {Kind::kDevice, "telnet:/dev/pts/1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.door32 ? c.door32 : "(unset)") << " " << (c.com1 ? c.com1 : "(unset)"));
    EXPECT_EQ(choose_com1(c.door32, c.com1), c.chosen);
  }
}

TEST(RunSettingsTest, TheSettingsComeFromTheEnvironment) {
  ::setenv("MURMLIX_COM1", "fd:4", 1);
  ::unsetenv("MURMLIX_DOOR32");
  EXPECT_EQ(read_run_settings().com1, (Com1Choice{Kind::kDescriptor, "", 4, false}));
  ::setenv("MURMLIX_DOOR32", "DOOR32.SYS", 1);
  EXPECT_EQ(read_run_settings().com1, (Com1Choice{Kind::kDropFile, "DOOR32.SYS"}));
  ::unsetenv("MURMLIX_DOOR32");
  ::unsetenv("MURMLIX_COM1");
}

}  // namespace
}  // namespace murmlix
