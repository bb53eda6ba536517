/*
 * Checks that a drop file's first two lines give the connection, first on strings through
 * parse_door32, then on real paths through read_door32, where the kind of file and the reading
 * limit matter too.
 */
#include "lines/door32_drop_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "testing/scratch_directory.h"

namespace murmlix {
namespace {

using Type = DoorConnection::Type;

TEST(Door32DropFileTest, TheFirstTwoLinesGiveTheConnection) {
  const struct {
    std::string_view text;
    std::optional<DoorConnection> connection;
  } cases[] = {
      {"2\r\n5\r\n38400\r\nThe Board\r\n", DoorConnection{Type::kTelnet, 5}},
      {"2\n5\n38400\n", DoorConnection{Type::kTelnet, 5}},
      {"2  \r\n5\t\r\n", DoorConnection{Type::kTelnet, 5}},
      {" 1\n 7", DoorConnection{Type::kSerial, 7}},
      {"0\r\n0\r\n", DoorConnection{Type::kLocal, 0}},
      {"1\r\n12", DoorConnection{Type::kSerial, 12}},
      {"3\r\n5\r\n", std::nullopt},
      {"x\r\n5\r\n", std::nullopt},
      {"2\r\nfive\r\n", std::nullopt},
      {"2\r\n-5\r\n", std::nullopt},
      {"2\r\n5 6\r\n", std::nullopt},
      {"2\r\n\r\n", std::nullopt},
      {"2\r\n", std::nullopt},
      {"\r\n2\r\n5\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(parse_door32(c.text), c.connection);
  }
}

class Door32ReadTest : public test::ScratchDirectory {};

TEST_F(Door32ReadTest, OnlyARegularFileIsReadAndNoFurtherThanTwoLines) {
  write_file("DOOR32.SYS", "2\r\n9\r\n" + std::string(1 << 20, 'x'));
  EXPECT_EQ(read_door32("DOOR32.SYS"), (DoorConnection{Type::kTelnet, 9}));

  write_file("LONG.SYS", "2\r\n" + std::string(8192, ' ') + "9\r\n");
  EXPECT_EQ(read_door32("LONG.SYS"), std::nullopt) << "two lines of numbers are short";

  std::filesystem::create_directory("dir.sys");
  // Nobody writes to this FIFO: without O_NONBLOCK in read_door32 the open would wait forever.
  ASSERT_EQ(::mkfifo("fifo.sys", 0600), 0);
  write_file("unreadable.sys", "2\r\n9\r\n");
  std::filesystem::permissions("unreadable.sys", std::filesystem::perms::none);
  for (const char* path : {"missing.sys", "dir.sys", "fifo.sys", "/dev/null"}) {
    EXPECT_EQ(read_door32(path), std::nullopt) << path;
  }
  // Root reads the file whatever its permission bits say.
  if (::geteuid() != 0) {
    EXPECT_EQ(read_door32("unreadable.sys"), std::nullopt);
  }
}

}  // namespace
}  // namespace murmlix
