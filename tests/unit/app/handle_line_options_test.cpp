// The hand-off of one line with the options: the keys before and after the
// value, the decimal point, and the line in the log before the keys.
#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/reading_log.h"
#include "app_fixture.h"
#include "tests/fakes/fake_log_file.h"

namespace {

struct TypedCase {
  const char* name;
  const char* before;
  const char* after;
  bool decimalPoint;
  const char* line;
  const char* typed;  // what the focused window receives
};

void PrintTo(const TypedCase& c, std::ostream* os) {
  *os << c.name;
}

class HandleLineOptionsTest : public AppTest, public ::testing::WithParamInterface<TypedCase> {
 protected:
  HandleLineOptionsTest() { CreateWindowOnly(); }

  void Hand(const char* line) {
    ZYMUSB::LineBuffer.Clear();
    ZYMUSB::LineBuffer.Append(line);
    ZYMUSB::TUSBThread::HandleLine();
  }
};

TEST_P(HandleLineOptionsTest, TypesTheKeysAroundTheLiteralValue) {
  const TypedCase& c = GetParam();
  ZYMUSB::ProgramOptions.before = c.before;
  ZYMUSB::ProgramOptions.after = c.after;
  ZYMUSB::ProgramOptions.decimalPoint = c.decimalPoint;
  Hand(c.line);
  EXPECT_EQ(keyboard.TypedText(), c.typed);
  // The window shows the value as it came, comma and all.
  EXPECT_EQ(app.Form1().Panel1().Caption(), std::string(c.line).substr(0, 4) + " m/s");
  EXPECT_TRUE(keyboard.KeysHeldDown().empty());
  EXPECT_TRUE(keyboard.BoxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Options, HandleLineOptionsTest,
    ::testing::Values(TypedCase{"Default", "", "~", false, "1,23", "1,23\n"},
                      TypedCase{"Tab", "", "{TAB}", false, "1,23", "1,23\t"},
                      TypedCase{"Down", "", "{DOWN}", false, "1,23", "1,23<vk 0x28>"},
                      TypedCase{"Nothing", "", "", false, "1,23", "1,23"},
                      TypedCase{"TwoEnters", "", "~~", false, "1,23", "1,23\n\n"},
                      TypedCase{"Before", "{HOME}", "~", false, "1,23", "<vk 0x24>1,23\n"},
                      // The value stays literal whatever the key strings around it.
                      TypedCase{"PlusStaysAPlus", "", "{TAB}", false, "+,12", "+,12\t"},
                      TypedCase{"BracesStayBraces", "+", "", false, "{,}", "{,}"},
                      TypedCase{"DecimalPoint", "", "~", true, "1,23", "1.23\n"},
                      TypedCase{"DecimalPointOnlyForTheSecondCharacter", "", "~", true, ",,,",
                                ",.,\n"},
                      TypedCase{"DecimalPointOfTwoCharacters", "", "{TAB}", true, "5,", "5.\t"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandleLineOptionsTest, ALeadingModifierOfBeforeActsOnItsOwnKeysOnly) {
  // "+" alone holds Shift for the next key of the same key string, which has
  // none: it is let go before the value is typed.
  ZYMUSB::ProgramOptions.before = "+";
  Hand("a,bc");
  EXPECT_EQ(keyboard.TypedText(), "a,bc\n");
}

// The layout may change while the program runs (the user switches it, a
// second one is added): a key of --before or --after that the new one lacks
// is named once and left out of every reading, and no box opens for it.
TEST_F(HandleLineOptionsTest, AKeyTheNewLayoutLacksIsNamedOnceAndLeftOut) {
  keyboard.SetLayout(fakes::Layout::de);
  ZYMUSB::ProgramOptions.before = "{\xe4}";    // {ä}
  ZYMUSB::ProgramOptions.after = "\xf6{TAB}";  // ö{TAB}
  Hand("1,23");
  keyboard.SetLayout(fakes::Layout::us);
  testing::internal::CaptureStderr();
  Hand("4,56");
  Hand("7,89");
  const std::string told = testing::internal::GetCapturedStderr();
  keyboard.SetLayout(fakes::Layout::de);
  Hand("0,12");

  EXPECT_EQ(keyboard.TypedText(),
            "\xc3\xa4"
            "1,23\xc3\xb6\t4,56\t7,89\t\xc3\xa4"
            "0,12\xc3\xb6\t");
  EXPECT_EQ(told,
            "zym-usb: --before \"{\xe4}\": no key of the keyboard layout now in use types "
            "\"\xe4\"; it is left out\n"
            "zym-usb: --after \"\xf6{TAB}\": no key of the keyboard layout now in use types "
            "\"\xf6\"; it is left out\n");
  EXPECT_TRUE(keyboard.BoxTexts().empty());
  EXPECT_TRUE(keyboard.KeysHeldDown().empty());
}

class ReadingLogTest : public HandleLineOptionsTest {
 protected:
  ReadingLogTest() { log.now = {2026, 12, 17, 14, 3, 27, 512, 60}; }
  fakes::FakeLogFile log;
};

TEST_F(ReadingLogTest, EachReadingIsOnRecordBeforeItsFirstKeyAndIgnoredLinesAreNot) {
  log.countKeyEvents = [this] { return keyboard.Events().size(); };
  ZYMUSB::OpenReadingLog("/media/stick/zym.csv");
  ZYMUSB::ProgramOptions.decimalPoint = true;
  std::vector<std::size_t> eventsBeforeEachTypedReading;
  for (const char* line : {"1,2345", "12,3", "0,5"}) {
    const std::size_t eventsBefore = keyboard.Events().size();
    Hand(line);
    if (keyboard.Events().size() > eventsBefore)
      eventsBeforeEachTypedReading.push_back(eventsBefore);
  }
  EXPECT_EQ(log.opened, std::vector<std::string>{"/media/stick/zym.csv"});
  // As the panel shows the value: four characters at most, the comma kept.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"2026-12-17T14:03:27.512+01:00;1,23",
                                                 "2026-12-17T14:03:27.512+01:00;0,5"}));
  EXPECT_EQ(keyboard.TypedText(), "1.23\n0.5\n");
  // Each line was appended while not one key of its reading had gone out.
  EXPECT_EQ(log.keyEventsAtAppend, eventsBeforeEachTypedReading);
}

TEST_F(ReadingLogTest, AFailedWriteIsNamedOnStderrTheReadingIsTypedAndTheNextTriesAgain) {
  ZYMUSB::OpenReadingLog("/media/stick/zym.csv");
  log.appendFailures = 1;
  ::testing::internal::CaptureStderr();
  Hand("1,23");
  Hand("4,56");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "zym-usb: --log /media/stick/zym.csv: the reading 1,23 was not written: No space left "
            "on device\n");
  EXPECT_EQ(keyboard.TypedText(), "1,23\n4,56\n");
  EXPECT_EQ(log.lines, std::vector<std::string>{"2026-12-17T14:03:27.512+01:00;4,56"});
  EXPECT_TRUE(app.ErrorBoxes().empty());
}

TEST_F(ReadingLogTest, AFileThatCannotBeOpenedShowsTheBoxAndEndsWithExitCode1) {
  log.openFailure = "Permission denied";
  ::testing::internal::CaptureStderr();
  int exitCode = -1;
  try {
    ZYMUSB::OpenReadingLog("/root/zym.csv");
  } catch (const fakes::ProcessEnded& ended) {
    exitCode = ended.exitCode;
  }
  // German, as the other boxes; the second line says what to do.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Die Protokolldatei /root/zym.csv l\u00e4sst sich nicht \u00f6ffnen: Permission denied "
            "(Den Ordner anlegen oder mit --log eine andere Datei w\u00e4hlen.)\n");
  EXPECT_EQ(exitCode, 1);
  ASSERT_EQ(app.ErrorBoxes().size(), 1u);
  EXPECT_EQ(app.ErrorBoxes()[0].text,
            "Die Protokolldatei /root/zym.csv l\xE4sst sich nicht \xF6"
            "ffnen: Permission denied\n"
            "Den Ordner anlegen oder mit --log eine andere Datei w\xE4hlen.");
}

struct TimeCase {
  const char* name;
  platform::LocalTime time;
  const char* value;
  const char* line;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
  *os << c.name;
}

class LogLineTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(LogLineTest, IsTheLocalTimeWithMillisecondsAndOffsetThenTheValue) {
  EXPECT_EQ(ZYMUSB::LogLine(GetParam().time, GetParam().value), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Times, LogLineTest,
    ::testing::Values(
        TimeCase{"CentralEurope",
                 {2026, 12, 17, 14, 3, 27, 512, 60},
                 "1,23",
                 "2026-12-17T14:03:27.512+01:00;1,23"},
        TimeCase{"SummerTimeAndZeroPadding",
                 {2027, 3, 28, 3, 0, 5, 7, 120},
                 "5,",
                 "2027-03-28T03:00:05.007+02:00;5,"},
        TimeCase{"Utc", {2026, 1, 1, 0, 0, 0, 0, 0}, "0,00", "2026-01-01T00:00:00.000+00:00;0,00"},
        TimeCase{"WestOfUtcWithHalfHours",
                 {2026, 7, 1, 23, 59, 59, 999, -150},
                 "9,99",
                 "2026-07-01T23:59:59.999-02:30;9,99"},
        TimeCase{"IndiaAndNepal",
                 {2026, 7, 1, 12, 0, 0, 0, 345},
                 "1,2",
                 "2026-07-01T12:00:00.000+05:45;1,2"},
        // A value from the cable never adds a field or breaks the record.
        TimeCase{"SeparatorInTheValueIsQuoted",
                 {2026, 1, 1, 0, 0, 0, 0, 0},
                 "1,;2",
                 "2026-01-01T00:00:00.000+00:00;\"1,;2\""},
        TimeCase{"QuoteInTheValueIsDoubled",
                 {2026, 1, 1, 0, 0, 0, 0, 0},
                 "\",1",
                 "2026-01-01T00:00:00.000+00:00;\"\"\",1\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
