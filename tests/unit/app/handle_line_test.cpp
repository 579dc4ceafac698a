// The hand-off of one line on the main thread: which lines are readings, what
// the panel and the title show, and what the focused application receives.
#include <ostream>
#include <string>

#include "app_fixture.h"
#include "platform/keyboard_constants.h"

namespace {

struct LineCase {
  const char* name;
  std::string line;
  const char* value;  // nullptr: the line is ignored
  const char* typed;  // what the focused window receives
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class HandleLineTest : public AppTest, public ::testing::WithParamInterface<LineCase> {
 protected:
  HandleLineTest() {
    CreateWindowOnly();
    app.SetTitle("ZYM --> USB");
  }
};

TEST_P(HandleLineTest, ShowsAndTypesAReadingAndIgnoresEverythingElse) {
  const LineCase& c = GetParam();
  ZYMUSB::LineBuffer.Clear();
  ZYMUSB::LineBuffer.Append(c.line);
  ZYMUSB::TUSBThread::HandleLine();
  const auto& panel = app.Form1().Panel1();
  if (c.value == nullptr) {
    EXPECT_EQ(panel.Captions().size(), 1u);  // only the designed caption
    EXPECT_EQ(app.Title(), "ZYM --> USB");
    EXPECT_EQ(keyboard.TypedText(), "");
    EXPECT_TRUE(keyboard.Events().empty());
  } else {
    EXPECT_EQ(panel.Caption(), std::string(c.value) + " m/s");
    EXPECT_EQ(app.Title(), " " + std::string(c.value) + " m/s");
    EXPECT_EQ(keyboard.TypedText(), c.typed);
    // Typed with the wait flag: the keyboard messages are pumped after the keys.
    EXPECT_GT(keyboard.CountOf(fakes::KeyboardFunction::PeekMessageA), 0);
  }
  EXPECT_TRUE(keyboard.KeysHeldDown().empty());
  EXPECT_TRUE(app.ErrorBoxes().empty());
  EXPECT_TRUE(keyboard.BoxTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HandleLineTest,
    ::testing::Values(
        LineCase{"Reading", "1,23", "1,23", "1,23\n"},
        LineCase{"KeepsTheFirstFour", "1,2345", "1,23", "1,23\n"},
        LineCase{"DigitAndCommaAlone", "5,", "5,", "5,\n"},
        LineCase{"OneDecimal", "1,2", "1,2", "1,2\n"},
        LineCase{"Long128", "1," + std::string(126, '9'), "1,99", "1,99\n"},
        LineCase{"TwoDigitsBeforeTheComma", "12,3", nullptr, ""},
        LineCase{"Negative", "-1,23", nullptr, ""}, LineCase{"DecimalPoint", "0.50", nullptr, ""},
        LineCase{"Empty", "", nullptr, ""}, LineCase{"OneCharacter", "5", nullptr, ""},
        // Characters of the key-string syntax are typed as themselves.
        LineCase{"PlusIsAPlus", "+,12", "+,12", "+,12\n"},
        LineCase{"CaretAndPercentPressNoModifier", "^,s%", "^,s%", "^,s%\n"},
        LineCase{"TildeIsNoEnter", "~,~1", "~,~1", "~,~1\n"},
        LineCase{"Parentheses", "(,)1", "(,)1", "(,)1\n"},
        LineCase{"Braces", "{,}", "{,}", "{,}\n"},
        LineCase{"BraceFormText", "{,1}", "{,1}", "{,1}\n"},
        LineCase{"ClosingBraceAfterAnEscapedCharacter", "1,+}", "1,+}", "1,+}\n"},
        LineCase{"ClosingBraceAfterAnOpeningBrace", "{,{}", "{,{}", "{,{}\n"},
        // Control characters make a line noise, not a reading.
        LineCase{"Nul",
                 std::string("1,\0"
                             "3",
                             4),
                 nullptr, ""},
        LineCase{"ControlS",
                 "1,\x13"
                 "3",
                 nullptr, ""},
        LineCase{"Escape", "\x1b,12", nullptr, ""}, LineCase{"Delete", "1,2\x7f", nullptr, ""},
        LineCase{"ControlCharacterAfterTheValue", "1,23\x01", "1,23", "1,23\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// On the German layout a brace needs AltGr and the backtick is a dead key; a
// byte without a character is left out. None of them opens a box, and the
// reading after them arrives as well.
TEST_F(AppTest, ReadingsArriveExactlyOnTheGermanLayoutAndNeverOpenABox) {
  CreateWindowOnly();
  keyboard.SetLayout(fakes::Layout::de);
  testing::internal::CaptureStderr();
  for (const char* line : {"{,}`", "@,\\|", "\xE4,\x81\xB5", "1,23"}) {
    ZYMUSB::LineBuffer.Clear();
    ZYMUSB::LineBuffer.Append(line);
    ZYMUSB::TUSBThread::HandleLine();
  }
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_EQ(keyboard.TypedText(), "{,}`\n@,\\|\n\u00E4,\u00B5\n1,23\n");
  EXPECT_EQ(app.Form1().Panel1().Caption(), "1,23 m/s");
  EXPECT_NE(stderrText.find("0x81"), std::string::npos) << stderrText;
  EXPECT_TRUE(keyboard.BoxTexts().empty());
  EXPECT_TRUE(app.ErrorBoxes().empty());
  EXPECT_TRUE(keyboard.KeysHeldDown().empty());
  for (const auto& e : keyboard.Events()) {
    EXPECT_NE(e.vk, platform::VK_CONTROL);
    EXPECT_NE(e.vk, platform::VK_MENU);
  }
}

TEST_F(AppTest, EachReadingReplacesTheLastAndIgnoredLinesChangeNothing) {
  CreateWindowOnly();
  for (const char* line : {"1,23", "12,3", "4,56", ""}) {
    ZYMUSB::LineBuffer.Clear();
    ZYMUSB::LineBuffer.Append(line);
    ZYMUSB::TUSBThread::HandleLine();
  }
  EXPECT_EQ(app.Form1().Panel1().Caption(), "4,56 m/s");
  EXPECT_EQ(app.Title(), " 4,56 m/s");
  EXPECT_EQ(keyboard.TypedText(), "1,23\n4,56\n");
}

}  // namespace
