// The log of readings on Linux: appended, never truncated, whole lines, the
// system's reason for a failure, and the local time of the TZ in use.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/linux/log/posix_log_file.h"
#include "test_support.h"

namespace platform::linux_backend {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PosixLogFile, CreatesOrAppendsAndNeverTruncates) {
  platform_linux_test::TempDir dir;
  const std::string fresh = dir.Path() + "/new.csv";
  const std::string kept = dir.WriteFile("kept.csv", "2026-01-01T00:00:00.000+00:00;1,00\n");
  for (const std::string& path : {fresh, kept}) {
    PosixLogFile log;
    std::string reason;
    ASSERT_TRUE(log.Open(path, &reason)) << reason;
    EXPECT_TRUE(log.AppendLine("a;1,23", &reason));
    EXPECT_TRUE(log.AppendLine("b;4,56", &reason));
  }
  EXPECT_EQ(Contents(fresh), "a;1,23\nb;4,56\n");
  EXPECT_EQ(Contents(kept), "2026-01-01T00:00:00.000+00:00;1,00\na;1,23\nb;4,56\n");
}

TEST(PosixLogFile, SaysWhyAFileCannotBeOpenedOrWritten) {
  platform_linux_test::TempDir dir;
  PosixLogFile log;
  std::string reason;
  EXPECT_FALSE(log.Open(dir.Path() + "/missing/zym.csv", &reason));
  EXPECT_EQ(reason, "No such file or directory");
  EXPECT_FALSE(log.Open(dir.Path(), &reason));
  EXPECT_EQ(reason, "Is a directory");

  // A full disk: the write fails, and so does the next one, which opens again first.
  ASSERT_TRUE(log.Open("/dev/full", &reason)) << reason;
  for (int i = 0; i < 2; ++i) {
    reason.clear();
    EXPECT_FALSE(log.AppendLine("a;1,23", &reason));
    EXPECT_EQ(reason, "No space left on device");
  }
}

// Paths and the system's messages are UTF-8; the box shows the code page.
TEST(PosixLogFile, ShowsAPathInTheProgramsCodePage) {
  PosixLogFile log;
  EXPECT_EQ(log.Shown("/home/j\u00fcrgen/Messwerte \u20ac.csv"),
            "/home/j\xFCrgen/Messwerte \x80.csv");
  EXPECT_EQ(log.Shown("/tmp/\u2192.csv"), "/tmp/?.csv");
}

struct ZoneCase {
  const char* tz;
  int offsetMinutes;
};

class LocalTimeTest : public ::testing::TestWithParam<ZoneCase> {
 protected:
  ~LocalTimeTest() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_P(LocalTimeTest, CarriesTheOffsetOfTheZoneInUse) {
  setenv("TZ", GetParam().tz, 1);
  tzset();
  PosixLogFile log;
  const time_t before = time(nullptr);
  const LocalTime t = log.Now();
  EXPECT_EQ(t.utcOffsetMinutes, GetParam().offsetMinutes);
  // The same moment as the system clock's, within a second.
  tm asUtc{};
  asUtc.tm_year = t.year - 1900;
  asUtc.tm_mon = t.month - 1;
  asUtc.tm_mday = t.day;
  asUtc.tm_hour = t.hour;
  asUtc.tm_min = t.minute;
  asUtc.tm_sec = t.second;
  const time_t moment = timegm(&asUtc) - t.utcOffsetMinutes * 60;
  EXPECT_LE(std::abs(moment - before), 1);
  EXPECT_GE(t.millisecond, 0);
  EXPECT_LT(t.millisecond, 1000);
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalTimeTest,
                         ::testing::Values(ZoneCase{"UTC0", 0}, ZoneCase{"CET-1", 60},
                                           ZoneCase{"NPT-5:45", 345}, ZoneCase{"XYZ2:30", -150}));

}  // namespace
}  // namespace platform::linux_backend
