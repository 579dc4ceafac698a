// Key strings on the Linux command line arrive in UTF-8, as a terminal and a
// desktop entry hand them over, and are typed from the program's code page:
// a character is taken whole or refused whole, never byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/command_line.h"

namespace platform::linux_backend {
namespace {

CommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zym-usb");
  return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(LinuxCommandLine, KeyStringsAreTurnedIntoTheCodePage) {
  const struct {
    std::vector<const char*> args;
    const char* before;
    const char* after;
  } cases[] = {
      {{"--after", "\u00e4"}, "", "\xE4"},
      {{"--before=\u00df{TAB}", "--after", "\u20ac~"}, "\xDF{TAB}", "\x80~"},
      {{"--after", "{TAB}"}, "", "{TAB}"},
      {{}, "", "~"},
  };
  for (const auto& c : cases) {
    const CommandLine parsed = Parse(c.args);
    EXPECT_EQ(parsed.common.action, ZYMUSB::CommandLine::Action::Run) << parsed.common.error;
    EXPECT_EQ(parsed.common.options.before, c.before);
    EXPECT_EQ(parsed.common.options.after, c.after);
  }
}

TEST(LinuxCommandLine, ACharacterOutsideTheCodePageIsRefusedWhole) {
  const struct {
    std::vector<const char*> args;
    const char* error;  // the code page
  } cases[] = {
      {{"--after", "\u2192"},
       "--after \"?\": the character U+2192 \"?\" cannot be typed: zym-usb types the characters "
       "of Windows-1252"},
      {{"--before", "a\U0001F600"},
       "--before \"a?\": the character U+1F600 \"?\" cannot be typed: zym-usb types the "
       "characters of Windows-1252"},
      // A terminal in Latin-1: the byte is named, not half of a character.
      {{"--after", "\xE4"}, "--after \"?\": the byte \\xE4 is not UTF-8 text"},
      // Other errors keep their own text, in the code page for the box.
      {{"--device", "/dev/ttyUSB\u00e4", "--bogus\u00e4"}, "unknown argument: --bogus\xE4"},
  };
  for (const auto& c : cases) {
    const CommandLine parsed = Parse(c.args);
    EXPECT_EQ(parsed.common.action, ZYMUSB::CommandLine::Action::Error);
    EXPECT_EQ(parsed.common.error, c.error);
  }
}

TEST(LinuxCommandLine, PathsStayAsTheSystemGaveThem) {
  const CommandLine parsed =
      Parse({"--device", "/dev/tty\u00e4", "--log", "/home/j\u00fcrgen/a.csv"});
  EXPECT_EQ(parsed.devicePath, "/dev/tty\u00e4");
  EXPECT_EQ(parsed.common.options.logPath, "/home/j\u00fcrgen/a.csv");
}

}  // namespace
}  // namespace platform::linux_backend
