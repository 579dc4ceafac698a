// The saved settings: the file's text read and written, the layers' order,
// what a damaged file or a refused key string leaves, and saving.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/settings.h"
#include "app/settings_file.h"
#include "app_fixture.h"
#include "fake_settings_store.h"

namespace {

using namespace std::string_literals;
using ZYMUSB::Options;
using ZYMUSB::ParseSettings;

// One file's text and the options ParseSettings must produce from it; name labels the case in test
// output.
struct ReadCase {
  const char* name;
  std::string text;
  Options expected;  // given says which options the file names
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

// Builds expected options in one call. given is the bit set of the options the file names, and the
// rest are the values the parse must give, defaults included; for example, With(0, "", "~", "",
// false, false) is what an empty file gives.
Options With(unsigned given, std::string before, std::string after, std::string log,
             bool decimalPoint, bool reconnect) {
  Options o;
  o.before = std::move(before);
  o.after = std::move(after);
  o.logPath = std::move(log);
  o.decimalPoint = decimalPoint;
  o.reconnect = reconnect;
  o.given = given;
  return o;
}

// Only these six fields are compared, so a field a file cannot set, such as serial, never fails a
// case.
void ExpectSameOptions(const Options& actual, const Options& expected) {
  EXPECT_EQ(actual.given, expected.given);
  EXPECT_EQ(actual.before, expected.before);
  EXPECT_EQ(actual.after, expected.after);
  EXPECT_EQ(actual.logPath, expected.logPath);
  EXPECT_EQ(actual.decimalPoint, expected.decimalPoint);
  EXPECT_EQ(actual.reconnect, expected.reconnect);
}

// The bits of all five options a file can name.
constexpr unsigned All = ZYMUSB::OptionBefore | ZYMUSB::OptionAfter | ZYMUSB::OptionLog |
                         ZYMUSB::OptionDecimalPoint | ZYMUSB::OptionReconnect;

class SettingsRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsRead, TakesWhatTheFileNames) {
  const ZYMUSB::ParsedSettings parsed = ParseSettings(GetParam().text);
  // faults.front() is reached only when faults is non-empty, since gtest evaluates the streamed
  // message only when the check fails.
  EXPECT_TRUE(parsed.faults.empty()) << parsed.faults.front().what;
  ExpectSameOptions(parsed.options, GetParam().expected);
}

// The cases show these rules: quotes keep blanks and allow the empty string, and an empty value
// still names its option. A semicolon inside a value is kept, and section names, option names and
// yes/no words ignore case. A key string's UTF-8 becomes its code-page byte, while a log path
// stays UTF-8. Literals split into two pieces stop a \x escape from swallowing a following hex
// letter such as e. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsRead,
    ::testing::Values(
        ReadCase{"Empty", "", With(0, "", "~", "", false, false)},
        ReadCase{"EveryOption",
                 "[zym-usb]\nbefore = {HOME}\nafter = {TAB}\nlog = /home/lab/m.csv\n"
                 "decimal-point = yes\nreconnect = yes\n",
                 With(All, "{HOME}", "{TAB}", "/home/lab/m.csv", true, true)},
        ReadCase{"CommentsBlankLinesAndNoSection",
                 "; a comment\n\n# another\n   \nafter={DOWN}\n  ; indented comment\n",
                 With(ZYMUSB::OptionAfter, "", "{DOWN}", "", false, false)},
        ReadCase{
            "CrLfAndByteOrderMark", "\xEF\xBB\xBF[zym-usb]\r\nafter = {TAB}\r\nreconnect = no\r\n",
            With(ZYMUSB::OptionAfter | ZYMUSB::OptionReconnect, "", "{TAB}", "", false, false)},
        ReadCase{"LastLineWithoutItsEnd", "after = ~~",
                 With(ZYMUSB::OptionAfter, "", "~~", "", false, false)},
        ReadCase{"QuotesKeepBlanksAndTheEmptyString", "before = \" x \"\nafter = \"\"\n",
                 With(ZYMUSB::OptionBefore | ZYMUSB::OptionAfter, " x ", "", "", false, false)},
        ReadCase{"EmptyValueIsNothing", "after =\nlog =\n",
                 With(ZYMUSB::OptionAfter | ZYMUSB::OptionLog, "", "", "", false, false)},
        ReadCase{"SemicolonInsideAValueIsNoComment", "after = ;{TAB}\n",
                 With(ZYMUSB::OptionAfter, "", ";{TAB}", "", false, false)},
        ReadCase{
            "YesAndNoAsPeopleWriteThem", "[ZYM-USB]\nDecimal-Point = TRUE\nreconnect = off\n",
            With(ZYMUSB::OptionDecimalPoint | ZYMUSB::OptionReconnect, "", "~", "", true, false)},
        // The key strings are typed from the program's code page.
        ReadCase{"KeyStringInTheCodePage", "after = \xC3\xA4~\n",
                 With(ZYMUSB::OptionAfter, "", "\xE4~", "", false, false)},
        ReadCase{"LogPathStaysUtf8",
                 "log = /home/lab/Gr\xC3\xBC\xC3\x9F"
                 "e.csv\n",
                 With(ZYMUSB::OptionLog, "", "~",
                      "/home/lab/Gr\xC3\xBC\xC3\x9F"
                      "e.csv",
                      false, false)}),
    [](const auto& info) { return std::string(info.param.name); });

// faults lists each bad line's 1-based number and message, in the order ParseSettings reports
// them, because the whole list is compared at once.
struct FaultCase {
  const char* name;
  std::string text;
  std::vector<std::pair<std::size_t, std::string>> faults;  // line, what
  Options expected;                                         // what is read all the same
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class SettingsFaults : public ::testing::TestWithParam<FaultCase> {};

// A bad line is reported but the parse goes on, and what the other lines set is read all the same.
TEST_P(SettingsFaults, NamesEachBadLineAndReadsTheRest) {
  const ZYMUSB::ParsedSettings parsed = ParseSettings(GetParam().text);
  std::vector<std::pair<std::size_t, std::string>> faults;
  for (const auto& fault : parsed.faults) faults.emplace_back(fault.line, fault.what);
  EXPECT_EQ(faults, GetParam().faults);
  ExpectSameOptions(parsed.options, GetParam().expected);
}

// When a name is given twice, the first line holds. Lines under an unknown section are skipped
// until a known one. A refused value leaves its option unnamed, so given lacks its bit. BinaryJunk
// uses the s suffix so the embedded NUL bytes stay in the string; its faults come one per file
// line, the first bad byte of each.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFaults,
    ::testing::Values(
        FaultCase{"UnknownOption",
                  "colour = red\nafter = {TAB}\n",
                  {{1, "unknown option \"colour\""}},
                  With(ZYMUSB::OptionAfter, "", "{TAB}", "", false, false)},
        FaultCase{"WrongYesNo",
                  "decimal-point = maybe\nreconnect = yes\n",
                  {{1, "decimal-point \"maybe\" is neither yes nor no"}},
                  With(ZYMUSB::OptionReconnect, "", "~", "", false, true)},
        FaultCase{"NoEquals",
                  "after {TAB}\n",
                  {{1, "\"after {TAB}\" is not NAME = VALUE"}},
                  With(0, "", "~", "", false, false)},
        FaultCase{
            "BinaryJunk",
            "\x7F"
            "ELF\x02\x01\x01\0\0\n\xFF\xFE\x00x\nafter = {TAB}\n"s,
            {{1, "the control character 0x7F is no text"}, {2, "the byte 0xFF is not UTF-8 text"}},
            With(ZYMUSB::OptionAfter, "", "{TAB}", "", false, false)},
        FaultCase{"HalfLineCutOff",
                  "reconnect = yes\nafter",
                  {{2, "\"after\" is not NAME = VALUE"}},
                  With(ZYMUSB::OptionReconnect, "", "~", "", false, true)},
        FaultCase{"GivenTwiceTheFirstHolds",
                  "after = {TAB}\nafter = ~\n",
                  {{2, "after given twice (line 1 holds)"}},
                  With(ZYMUSB::OptionAfter, "", "{TAB}", "", false, false)},
        FaultCase{"OtherSectionsAreNotRead",
                  "[other]\nafter = {TAB}\n[zym-usb]\nreconnect = yes\n",
                  {{1, "unknown section [other]; its lines are not read"}},
                  With(ZYMUSB::OptionReconnect, "", "~", "", false, true)},
        FaultCase{"CharacterOutsideTheCodePage",
                  "after = \xE2\x86\x92\n",
                  {{1,
                    "after \"\xE2\x86\x92\": the character U+2192 \"\xE2\x86\x92\" cannot be "
                    "typed: zym-usb types the characters of Windows-1252"}},
                  With(0, "", "~", "", false, false)}),
    [](const auto& info) { return std::string(info.param.name); });

// Round trip for both line ends: outer blanks, a quote, backslashes and blanks in a path, an empty
// string and a code-page key string must all parse back exactly and without faults.
TEST(SettingsWrite, WhatIsWrittenReadsBackTheSame) {
  for (const char* lineEnd : {"\n", "\r\n"}) {
    for (const Options& options : {With(All, " {HOME} ", "",
                                        "/home/lab/Gr\xC3\xBC\xC3\x9F"
                                        "e.csv",
                                        true, false),
                                   With(All, "\"", "\xE4~", "C:\\Messwerte\\a b.csv", false, true),
                                   With(ZYMUSB::OptionAfter, "", "{TAB}", "", false, false),
                                   With(0, "", "~", "", false, false)}) {
      const std::string text = ZYMUSB::FormatSettings(options, lineEnd);
      const ZYMUSB::ParsedSettings parsed = ParseSettings(text);
      EXPECT_TRUE(parsed.faults.empty()) << text;
      ExpectSameOptions(parsed.options, options);
    }
  }
  // FormatSettings of empty options gives whatever it writes for no options at all. Cutting that
  // length off leaves only the named options' lines, so this checks that unnamed options are left
  // out and that after comes before decimal-point.
  EXPECT_EQ(ZYMUSB::FormatSettings(With(ZYMUSB::OptionAfter | ZYMUSB::OptionDecimalPoint, "",
                                        "{TAB}", "", true, false),
                                   "\n")
                .substr(ZYMUSB::FormatSettings(Options{}, "\n").size()),
            "after = {TAB}\ndecimal-point = yes\n");
}

// The layers and saving, with the keyboard that checks the key strings.
class SettingsModel : public AppTest {
 protected:
  // Settings are cleared before and after each test, so ProgramOptions from one load never reach
  // the next test.
  SettingsModel() { ZYMUSB::ClearSettings(); }
  ~SettingsModel() override { ZYMUSB::ClearSettings(); }

  // Loads under the command line; what standard error said.
  std::string Load(const Options& commandLine = {}) {
    ::testing::internal::CaptureStderr();
    ZYMUSB::LoadSettings(commandLine);
    // The captured text is the load's complaints, or "" when the files were read without fault.
    return ::testing::internal::GetCapturedStderr();
  }

  FakeSettingsStore store;
  // The machine-wide file, the layer below the user's file.
  const std::string machine = "/etc/zym-usb.conf";
  const std::string user = "/home/lab/.config/zym-usb/zym-usb.conf";
};

TEST_F(SettingsModel, EachLayerOutranksTheOnesBelow) {
  store.files[machine] = "after = {TAB}\nbefore = {HOME}\nreconnect = yes\n";
  store.files[user] = "after = {DOWN}\ndecimal-point = yes\n";
  Options line;
  line.after = "~~";
  line.serial = "FT12AB";  // no setting of the file: the command line's alone
  line.given = ZYMUSB::OptionAfter | ZYMUSB::OptionSerial;
  EXPECT_EQ(Load(line), "");
  const Options& o = ZYMUSB::ProgramOptions;
  EXPECT_EQ(o.after, "~~");         // the command line
  EXPECT_EQ(o.serial, "FT12AB");    // the command line
  EXPECT_EQ(o.decimalPoint, true);  // the user's
  EXPECT_EQ(o.before, "{HOME}");    // the machine's
  EXPECT_EQ(o.reconnect, true);     // the machine's
  EXPECT_EQ(o.logPath, "");         // built in
  // SavedSettings gives {DOWN} from the user's file, not the command line's ~~, so this run's
  // command line is kept out of what is saved.
  EXPECT_EQ(ZYMUSB::SavedSettings().after, "{DOWN}");
  // CommandLineOptions keeps the command line's given bits, serial included.
  EXPECT_EQ(ZYMUSB::CommandLineOptions(), unsigned{ZYMUSB::OptionAfter | ZYMUSB::OptionSerial});

  // Without the command line the user's file holds; without it the machine's.
  Load();
  EXPECT_EQ(ZYMUSB::ProgramOptions.after, "{DOWN}");
  // Each erase removes the top file, so the next layer down shows through: first {TAB} from the
  // machine file, then the built-in ~.
  store.files.erase(user);
  Load();
  EXPECT_EQ(ZYMUSB::ProgramOptions.after, "{TAB}");
  store.files.erase(machine);
  Load();
  EXPECT_EQ(ZYMUSB::ProgramOptions.after, "~");
}

// Trace: the user's after is refused, so the machine's {TAB} holds. before and reconnect fall to
// the built-in defaults, and decimal-point = yes on the file's fourth line still holds. All three
// faults of the file share one line on standard error.
TEST_F(SettingsModel, ADamagedFileIsOneLineAndTheDefaultsForWhatItCouldNotSet) {
  store.files[machine] = "after = {TAB}\n";
  store.files[user] = "after = {TABB}\nbefore = x\xFF\nreconnect = perhaps\ndecimal-point = yes\n";
  const std::string said = Load();
  EXPECT_EQ(said, "zym-usb: " + user +
                      ": line 1: after \"{TABB}\": unknown key name {TABB}; line 2: the byte 0xFF "
                      "is not UTF-8 text; line 3: reconnect \"perhaps\" is neither yes nor no; "
                      "the defaults hold for these\n");
  EXPECT_EQ(ZYMUSB::ProgramOptions.after, "{TAB}");  // the layer below
  EXPECT_EQ(ZYMUSB::ProgramOptions.before, "");
  EXPECT_EQ(ZYMUSB::ProgramOptions.reconnect, false);
  EXPECT_EQ(ZYMUSB::ProgramOptions.decimalPoint, true);
  EXPECT_EQ(store.writes, 0);  // not mended behind the user's back
}

// The load checks key strings against the current layout: the same file is refused on the US
// layout, with a message naming the code-page byte and the checker's reason, and accepted on the
// German one.
TEST_F(SettingsModel, AKeyTheLayoutCannotTypeIsRefusedAsOnTheCommandLine) {
  keyboard.SetLayout(fakes::Layout::us);
  store.files[user] = "after = \xC3\xA4\n";
  const std::string said = Load();
  EXPECT_EQ(said, "zym-usb: " + user + ": line 1: after \"\xE4\": " +
                      ZYMUSB::CheckKeyStringOption("\xE4") + "; the default holds for it\n");
  EXPECT_EQ(ZYMUSB::ProgramOptions.after, "~");
  keyboard.SetLayout(fakes::Layout::de);
  EXPECT_EQ(Load(), "");
  EXPECT_EQ(ZYMUSB::ProgramOptions.after, "\xE4");
}

// A file that cannot be read gives one line with the reason the store gave, and the built-in
// defaults hold.
TEST_F(SettingsModel, AFileThatCannotBeReadIsNamedWithWhy) {
  store.readFailures[user] = "Permission denied";
  EXPECT_EQ(Load(),
            "zym-usb: " + user + " cannot be read (Permission denied); the defaults hold\n");
  EXPECT_EQ(ZYMUSB::ProgramOptions.after, "~");
}

// SaveSettings decides by value. before differs from what the machine file and the defaults give,
// so it alone is written, while after {TAB} and decimal-point false equal the layer below and are
// left out. The saved values apply at once, but this run's command line still wins.
TEST_F(SettingsModel, SavingWritesWhatDiffersFromTheMachineAndAppliesUnderTheCommandLine) {
  store.files[machine] = "after = {TAB}\n";
  Options line;
  line.decimalPoint = true;
  line.given = ZYMUSB::OptionDecimalPoint;
  Load(line);
  Options chosen = ZYMUSB::SavedSettings();
  chosen.before = "{HOME}";
  chosen.decimalPoint = false;  // for later starts without the command line's
  ASSERT_EQ(ZYMUSB::SaveSettings(chosen), "");
  const ZYMUSB::ParsedSettings written = ParseSettings(store.files[user]);
  EXPECT_EQ(written.options.given, unsigned{ZYMUSB::OptionBefore});
  EXPECT_EQ(written.options.before, "{HOME}");
  EXPECT_EQ(ZYMUSB::ProgramOptions.before, "{HOME}");
  EXPECT_EQ(ZYMUSB::ProgramOptions.after, "{TAB}");
  EXPECT_EQ(ZYMUSB::ProgramOptions.decimalPoint, true);  // this run's command line

  // What the user's file named stays named, even where it equals the machine's.
  store.files[user] = "after = {TAB}\n";
  // Loaded with no command line, so SavedSettings holds the user's after, which equals the
  // machine's.
  Load();
  ASSERT_EQ(ZYMUSB::SaveSettings(ZYMUSB::SavedSettings()), "");
  EXPECT_EQ(ParseSettings(store.files[user]).options.given, unsigned{ZYMUSB::OptionAfter});
}

// A failed write returns the store's reason and leaves the file, SavedSettings and ProgramOptions
// as they were.
TEST_F(SettingsModel, AFailedSaveChangesNothing) {
  store.files[user] = "after = {TAB}\n";
  Load();
  store.writeFailure = "No space left on device";
  Options chosen = ZYMUSB::SavedSettings();
  chosen.after = "{DOWN}";
  EXPECT_EQ(ZYMUSB::SaveSettings(chosen), "No space left on device");
  EXPECT_EQ(store.files[user], "after = {TAB}\n");
  EXPECT_EQ(ZYMUSB::SavedSettings().after, "{TAB}");
  EXPECT_EQ(ZYMUSB::ProgramOptions.after, "{TAB}");
}

}  // namespace
