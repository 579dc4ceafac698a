// The choice of the keyboard output: a table of environments (a Wayland
// session or not, the virtual keyboard offered or not, /dev/uinput usable or
// not, --keyboard) against the output chosen and the warning on standard
// error; a probe the rule does not need is never asked.
#include "platform/linux/keyboard/keyboard_choice.h"

#include <gtest/gtest.h>

namespace platform::linux_backend {
namespace {

TEST(KeyboardChoice, FollowsTheRulesOfEachEnvironment) {
  struct Case {
    const char* keyboard;  // --keyboard
    bool wayland, offered, uinput;
    OutputKind expected;
    bool warning;
    const char* asked;  // the probes asked, in order
  };
  using enum OutputKind;
  const Case cases[] = {
      {"", false, false, false, X11, false, "session "},  // X11: XTest, whatever else is there
      {"", false, true, true, X11, false, "session "},
      {"", true, true, true, Wayland, false,
       "session offered "},  // Wayland: the virtual keyboard first
      {"", true, true, false, Wayland, false, "session offered "},
      {"", true, false, true, Uinput, false, "session offered uinput "},  // then uinput
      {"", true, false, false, X11, true,
       "session offered uinput "},                // then XTest, with the warning
      {"x11", true, true, true, X11, false, ""},  // --keyboard decides alone
      {"uinput", false, false, false, Uinput, false, ""},
      {"wayland", false, false, false, Wayland, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "--keyboard \"" << c.keyboard << "\" wayland " << c.wayland
                                    << " offered " << c.offered << " uinput " << c.uinput);
    std::string asked;
    const KeyboardProbes probes = {
        [&] { return asked += "session ", c.wayland; },
        [&] { return asked += "offered ", c.offered; },
        [&] { return asked += "uinput ", c.uinput; },
    };
    const KeyboardPlan plan = PlanKeyboard({c.keyboard, "", ""}, probes);
    EXPECT_EQ(plan.output, c.expected);
    EXPECT_EQ(!plan.warning.empty(), c.warning) << plan.warning;
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(KeyboardChoice, TheWarningSaysWhatIsLostAndHowToFixIt) {
  const KeyboardProbes none = {[] { return true; }, [] { return false; }, [] { return false; }};
  const std::string warning = PlanKeyboard({}, none).warning;
  EXPECT_EQ(warning.rfind("zym-usb: ", 0), 0u);
  EXPECT_NE(warning.find("native Wayland windows will receive nothing"), std::string::npos);
  EXPECT_NE(warning.find("the udev rule installed with zym-usb"), std::string::npos);
  EXPECT_NE(warning.find("README, section \"Wayland\""), std::string::npos);
  EXPECT_EQ(warning.find('\n'), std::string::npos) << "one line";
}

TEST(KeyboardChoice, TheStartLineNamesOutputAndKeymap) {
  EXPECT_EQ(KeyboardLine(OutputKind::Uinput, "German", "the compositor's"),
            "zym-usb: typing through uinput (/dev/uinput) by the keymap \"German\" (the "
            "compositor's)");
  EXPECT_EQ(KeyboardLine(OutputKind::X11, "French", "--layout fr"),
            "zym-usb: typing through x11 (XTest) by the keymap \"French\" (--layout fr)");
}

}  // namespace
}  // namespace platform::linux_backend
