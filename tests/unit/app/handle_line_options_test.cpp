// The hand-off of one line with the options: the keys before and after the
// value, the decimal point, and the line in the log before the keys.
#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/reading_log.h"
#include "app_fixture.h"
#include "platform/fake/fake_log_file.h"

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
    ZYM_USB::LineBuffer.Clear();
    ZYM_USB::LineBuffer.Append(line);
    ZYM_USB::TUSBThread::HandleLine();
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

class ReadingLogTest : public HandleLineOptionsTest {
 protected:
  ReadingLogTest() { log.now = {2026, 12, 17, 14, 3, 27, 512, 60}; }
  platform::fake::FakeLogFile log;
};

TEST_F(ReadingLogTest, EachReadingIsOnRecordBeforeItsFirstKeyAndIgnoredLinesAreNot) {
  log.countKeyEvents = [this] { return keyboard.Events().size(); };
  ZYM_USB::OpenReadingLog("/media/stick/zym.csv");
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
  ZYM_USB::OpenReadingLog("/media/stick/zym.csv");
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
    ZYM_USB::OpenReadingLog("/root/zym.csv");
  } catch (const platform::fake::ProcessEnded& ended) {
    exitCode = ended.exitCode;
  }
  const char* text = "Log file /root/zym.csv cannot be opened: Permission denied";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(text) + "\n");
  EXPECT_EQ(exitCode, 1);
  ASSERT_EQ(app.ErrorBoxes().size(), 1u);
  EXPECT_EQ(app.ErrorBoxes()[0].text, text);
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
  EXPECT_EQ(ZYM_USB::LogLine(GetParam().time, GetParam().value), GetParam().line);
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
