// The Linux command line: --device, --keyboard and --layout beside the
// program's own options, each as "--NAME VALUE" or "--NAME=VALUE", and what
// is wrong with them.
#include "platform/linux/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::linux_backend::CommandLine;
using Action = ZYMUSB::CommandLine::Action;

// Puts the program name in front as argv[0], so the cases list only the arguments.
CommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "zym-usb");
  return platform::linux_backend::ParseCommandLine(static_cast<int>(args.size()), args.data());
}

// The arguments for SCOPED_TRACE, each after a space: {"--layout", "de"} gives " --layout de".
std::string Joined(const std::vector<const char*>& args) {
  std::string line;
  for (const char* arg : args) line += std::string(" ") + arg;
  return line;
}

// The values expected after parsing, with an empty string for an option not given.
struct Taken {
  std::vector<const char*> args;
  const char* device;
  const char* keyboard;
  const char* layout;
  const char* variant;
};

TEST(LinuxCommandLine, TakesTheDeviceTheOutputAndTheLayoutWithItsVariant) {
  // The value is split only at the first '=', so "usb-ZYM=1" keeps its own '='. A value after a
  // separate name is taken even when it starts with "--". "us:" gives layout us with an empty
  // variant.
  const Taken cases[] = {
      {{}, "", "", "", ""},
      {{"--device", "/dev/ttyUSB0"}, "/dev/ttyUSB0", "", "", ""},
      {{"--device=/dev/serial/by-id/usb-ZYM=1"}, "/dev/serial/by-id/usb-ZYM=1", "", "", ""},
      // A value is a value, even when it looks like an argument.
      {{"--device", "--help"}, "--help", "", "", ""},
      {{"--keyboard", "uinput"}, "", "uinput", "", ""},
      {{"--keyboard=x11"}, "", "x11", "", ""},
      {{"--keyboard", "mutter"}, "", "mutter", "", ""},
      {{"--keyboard=kwin"}, "", "kwin", "", ""},
      {{"--layout", "de"}, "", "", "de", ""},
      {{"--layout", "de:nodeadkeys"}, "", "", "de", "nodeadkeys"},
      {{"--layout=fr:azerty"}, "", "", "fr", "azerty"},
      {{"--layout", "us:"}, "", "", "us", ""},
      {{"--keyboard", "wayland", "--layout", "de:neo", "--device", "/dev/ttyUSB1"},
       "/dev/ttyUSB1",
       "wayland",
       "de",
       "neo"},
  };
  for (const Taken& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const CommandLine parsed = Parse(c.args);
    // The parser's error is printed if the action is not Run.
    EXPECT_EQ(parsed.common.action, Action::Run) << parsed.common.error;
    EXPECT_EQ(parsed.devicePath, c.device);
    EXPECT_EQ(parsed.keyboard, c.keyboard);
    EXPECT_EQ(parsed.layout, c.layout);
    EXPECT_EQ(parsed.variant, c.variant);
  }
}

// The program's own options land in common.options, in any order among the Linux ones.
TEST(LinuxCommandLine, MixesWithTheProgramsOwnOptions) {
  const CommandLine parsed =
      Parse({"--reconnect", "--device", "/dev/ttyUSB0", "--after={TAB}", "--layout=de"});
  EXPECT_EQ(parsed.common.action, Action::Run) << parsed.common.error;
  EXPECT_TRUE(parsed.common.options.reconnect);
  EXPECT_EQ(parsed.common.options.after, "{TAB}");
  EXPECT_EQ(parsed.devicePath, "/dev/ttyUSB0");
  EXPECT_EQ(parsed.layout, "de");
}

// Arguments that must be refused, with the exact error expected.
struct Refused {
  std::vector<const char*> args;
  const char* error;
};

// An empty value counts as missing, whether given as "--device=" or as "--device" "". A repeat is
// refused even with the same value. Keyboard names are case-sensitive, so X11 is refused. A
// variant without a layout is refused, and a name that only starts like a known option, such as
// --layouts, is an unknown argument.
TEST(LinuxCommandLine, NamesWhatIsWrong) {
  const char* needsDevice = "--device needs the path of a serial device";
  const char* needsOutput = "--keyboard needs one of wayland, mutter, kwin, portal, uinput, x11";
  const char* needsLayout = "--layout needs a keyboard layout such as de or de:nodeadkeys";
  const Refused cases[] = {
      {{"--device"}, needsDevice},
      {{"--device="}, needsDevice},
      {{"--device", ""}, needsDevice},
      {{"--device", "/dev/ttyUSB0", "--device", "/dev/ttyUSB1"}, "--device given twice"},
      {{"--device=/dev/ttyUSB0", "--device=/dev/ttyUSB0"}, "--device given twice"},
      {{"--keyboard"}, needsOutput},
      {{"--keyboard", "xtest"}, needsOutput},
      {{"--keyboard=X11"}, needsOutput},
      {{"--keyboard", "x11", "--keyboard", "uinput"}, "--keyboard given twice"},
      {{"--layout"}, needsLayout},
      {{"--layout="}, needsLayout},
      {{"--layout", ":nodeadkeys"}, needsLayout},
      {{"--layout", "de", "--layout", "fr"}, "--layout given twice"},
      {{"--layout=de:nodeadkeys", "--layout", "de"}, "--layout given twice"},
      {{"--layouts", "de"}, "unknown argument: --layouts"},
      {{"--device", "/dev/ttyUSB0", "-d"}, "unknown argument: -d"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const CommandLine parsed = Parse(c.args);
    // Each refusal must end in Action::Error with exactly the listed message.
    EXPECT_EQ(parsed.common.action, Action::Error);
    EXPECT_EQ(parsed.common.error, c.error);
  }
}

}  // namespace
