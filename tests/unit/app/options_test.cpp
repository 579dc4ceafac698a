// The program's own options: what the command line takes and refuses, and
// the key strings checked at start as SendKeys would read them.
#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/zymusb.h"
#include "app_fixture.h"
#include "tests/fakes/recording_keyboard.h"

namespace {

// Outcome of one walk over a command line: the options taken, the arguments passed through in
// their order, and the first refusal.
struct Parsed {
  ZYMUSB::Options options;
  std::vector<std::string> notOurs;  // left to the platform's own parser
  std::string error;                 // non-empty: refused
};

// As a platform's parser walks its arguments.
Parsed Parse(std::vector<const char*> args) {
  // A program name goes in front so that the loop can start at 1, as with argv; {"--after",
  // "{TAB}"} becomes three entries.
  args.insert(args.begin(), "zym-usb");
  Parsed parsed;
  for (int i = 1; i < static_cast<int>(args.size()); ++i) {
    // The index goes by pointer so that an option with a separate value can move i onto that
    // value, and the loop's ++i then steps past it. For "--before --reconnect", i ends on 2, so
    // "--reconnect" is taken as the key string and not as the flag.
    switch (ZYMUSB::ParseProgramOption(static_cast<int>(args.size()), args.data(), &i,
                                       &parsed.options, &parsed.error)) {
      case ZYMUSB::OptionParse::Taken:
        break;
      case ZYMUSB::OptionParse::NotOurs:
        // Each argument that is not ours is kept on its own, so "--device" and "/dev/ttyUSB0" stay
        // two entries around the taken "--reconnect".
        parsed.notOurs.emplace_back(args[i]);
        break;
      // Stops at the first refusal, so error holds that argument's message and options keep only
      // what was taken before it.
      case ZYMUSB::OptionParse::Error:
        return parsed;
    }
  }
  return parsed;
}

// One accepted command line and the option values it must leave; name becomes the test name.
struct ParseCase {
  const char* name;
  std::vector<const char*> args;
  std::string before, after, log;
  bool decimalPoint, reconnect;
  std::vector<std::string> notOurs;
};

// gtest prints a failing case by its name instead of dumping its fields.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class OptionsAccepted : public ::testing::TestWithParam<ParseCase> {};

TEST_P(OptionsAccepted, StoresEachOptionAndLeavesTheRestToThePlatform) {
  const ParseCase& c = GetParam();
  const Parsed parsed = Parse(c.args);
  // An empty error means the whole line was accepted.
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.before, c.before);
  EXPECT_EQ(parsed.options.after, c.after);
  EXPECT_EQ(parsed.options.logPath, c.log);
  EXPECT_EQ(parsed.options.decimalPoint, c.decimalPoint);
  EXPECT_EQ(parsed.options.reconnect, c.reconnect);
  EXPECT_EQ(parsed.notOurs, c.notOurs);
}

// The value may follow as its own argument or after "=", and a second --serial is refused even
// when its value differs.
TEST(OptionsSerial, NamesTheCableEitherWay) {
  EXPECT_EQ(Parse({"--serial", "FT4XQ2B7"}).options.serial, "FT4XQ2B7");
  EXPECT_EQ(Parse({"--serial=A1"}).options.serial, "A1");
  EXPECT_EQ(Parse({"--serial", "A1", "--serial", "B2"}).error, "--serial given twice");
}

// With no arguments, after defaults to "~" and before to empty. "AfterNothing" shows that an
// explicit empty key string replaces the default and is accepted, while an empty --log or --serial
// is refused.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, OptionsAccepted,
    ::testing::Values(
        ParseCase{"NoneIsEnterAfterEachValue", {}, "", "~", "", false, false, {}},
        ParseCase{"AfterTab", {"--after", "{TAB}"}, "", "{TAB}", "", false, false, {}},
        ParseCase{"AfterWithEquals", {"--after={DOWN}"}, "", "{DOWN}", "", false, false, {}},
        ParseCase{"AfterNothing", {"--after", ""}, "", "", "", false, false, {}},
        ParseCase{"AfterNothingWithEquals", {"--after="}, "", "", "", false, false, {}},
        ParseCase{"KeyStringThatLooksLikeAnOption",
                  {"--before", "--reconnect"},
                  "--reconnect",
                  "~",
                  "",
                  false,
                  false,
                  {}},
        ParseCase{"All",
                  {"--before", "+{HOME}", "--after", "~~", "--decimal-point", "--log", "/tmp/m.csv",
                   "--reconnect"},
                  "+{HOME}",
                  "~~",
                  "/tmp/m.csv",
                  true,
                  true,
                  {}},
        ParseCase{"AmongThePlatformsOwn",
                  {"--device", "--reconnect", "/dev/ttyUSB0"},
                  "",
                  "~",
                  "",
                  false,
                  true,
                  {"--device", "/dev/ttyUSB0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A command line and the exact message that its refusal must give.
struct RefusedCase {
  const char* name;
  std::vector<const char*> args;
  const char* error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

class OptionsRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(OptionsRefused, SaysWhatIsWrong) {
  // Only the message is compared, since a refused line leaves no options worth checking.
  EXPECT_EQ(Parse(GetParam().args).error, GetParam().error);
}

// A missing value, an empty path or serial, a second use of an option, and a value after "=" on a
// flag are each refused with their own message.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, OptionsRefused,
    ::testing::Values(
        RefusedCase{
            "AfterWithoutValue", {"--after"}, "--after needs a key string such as {TAB} or \"\""},
        RefusedCase{"LogWithoutValue", {"--log"}, "--log needs the path of a file"},
        RefusedCase{"LogEmpty", {"--log="}, "--log needs the path of a file"},
        RefusedCase{"SerialWithoutValue",
                    {"--serial"},
                    "--serial needs the serial number of a cable (see --help)"},
        RefusedCase{"SerialEmpty",
                    {"--serial="},
                    "--serial needs the serial number of a cable (see --help)"},
        RefusedCase{"AfterTwice", {"--after", "{TAB}", "--after", "~"}, "--after given twice"},
        RefusedCase{"ReconnectTwice", {"--reconnect", "--reconnect"}, "--reconnect given twice"},
        RefusedCase{"FlagWithValue",
                    {"--decimal-point=yes"},
                    "--decimal-point takes no value, but was given \"yes\""},
        RefusedCase{"ReconnectWithValue",
                    {"--reconnect=x"},
                    "--reconnect takes no value, but was given \"x\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The key strings CheckOptions checks and the message expected for them.
struct KeysCase {
  const char* name;
  const char* before;
  const char* after;
  const char* problem;  // "" when fine
};

void PrintTo(const KeysCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyStringCheck : public ::testing::TestWithParam<KeysCase> {
 protected:
  // Each test installs its own recording keyboard, and the destructor removes it again so that no
  // later test types into a destroyed object.
  KeyStringCheck() { platform::SetKeyboard(&keyboard); }
  ~KeyStringCheck() override { platform::SetKeyboard(nullptr); }
  fakes::RecordingKeyboard keyboard;
};

TEST_P(KeyStringCheck, RefusesWhatSendKeysWouldComplainAboutAndTypesNothing) {
  const KeysCase& c = GetParam();
  ZYMUSB::Options options;
  options.before = c.before;
  options.after = c.after;
  // The message names the option and quotes its string. In "BadCount" the count "x" comes back as
  // "X", so the message shows the count upper-cased.
  EXPECT_EQ(ZYMUSB::CheckOptions(options), c.problem);
  // The check only reads the strings: nothing may be typed and no box may be shown.
  EXPECT_TRUE(keyboard.Events().empty());
  EXPECT_TRUE(keyboard.BoxTexts().empty());
}

// "Fine" mixes escaped braces and plus, a repeat count, a group and a modifier. A blank after the
// count is refused, like any other count that is not an integer.
INSTANTIATE_TEST_SUITE_P(
    KeyStrings, KeyStringCheck,
    ::testing::Values(
        KeysCase{"Defaults", "", "~", ""},
        KeysCase{"Fine", "+{HOME}", "{TAB}{down 2}~~(%a){{}{}}{+}{ENTER $10}", ""},
        KeysCase{"UnclosedBrace", "", "{TAB", "--after \"{TAB\": a \"{\" without its \"}\""},
        KeysCase{"UnknownName", "{TABB}", "~", "--before \"{TABB}\": unknown key name {TABB}"},
        KeysCase{"EmptyName", "", "{}", "--after \"{}\": unknown key name {}"},
        KeysCase{"BadCount", "", "{TAB x}",
                 "--after \"{TAB x}\": the repeat count \"X\" is not an integer"},
        KeysCase{"CountWithATrailingBlank", "", "{TAB 2 }",
                 "--after \"{TAB 2 }\": the repeat count \"2 \" is not an integer"},
        KeysCase{"CharacterWithoutAKey", "", "\xE4",
                 "--after \"\xE4\": no key of the keyboard layout types \"\xE4\""}),
    [](const auto& info) { return std::string(info.param.name); });

class BadOptionAtStart : public AppTest {};

TEST_F(BadOptionAtStart, EndsWithExitCode2BeforeAnythingIsShownOrOpened) {
  // Set directly, without parsing, so that only Main's start-up check is under test.
  ZYMUSB::ProgramOptions.after = "{TAB";
  ::testing::internal::CaptureStderr();
  // Stays -1 if Main returns without ending the process, which fails the check below.
  int exitCode = -1;
  try {
    // The fake end of process throws ProcessEnded, so Main unwinds back to here instead of ending
    // the test binary.
    ZYMUSB::Main();
  } catch (const fakes::ProcessEnded& ended) {
    exitCode = ended.exitCode;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "zym-usb: --after \"{TAB\": a \"{\" without its \"}\"\n");
  EXPECT_EQ(exitCode, 2);
  // The box, for a user who started zym-usb from a menu; nothing else.
  const std::vector<std::string> events = app.Events();
  // Exactly two events: the error box and the end, and no window before them.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE(events[0].find("ShowErrorBox zym-usb kann nicht starten"), std::string::npos);
  EXPECT_NE(events[0].find("\n--after \"{TAB\": a \"{\" without its \"}\"\n"), std::string::npos);
  EXPECT_EQ(events[1], "EndProcess 2");
  // No driver call means that no cable was opened before the refusal.
  EXPECT_TRUE(driver.Calls().empty());
  EXPECT_TRUE(keyboard.BoxTexts().empty());
}

}  // namespace
