// The key-string interpreter: key string -> the exact events, boxes and result,
// and what the focused window receives.
#include <string>
#include <vector>

#include "keys/send_keys.h"
#include "keys_fixture.h"

namespace keys_test {
namespace {

using namespace platform;
using SendKey32::SendKeys;

// `steps` are compared with `Recorded()`. `result` defaults to success. A null `typed` skips the
// check of what the window receives.
struct KeysCase {
  const char* name;
  std::string keys;
  Steps steps;
  bool result = true;
  const char* typed = nullptr;  // what the focused window receives, when checked
};

void PrintTo(const KeysCase& c, std::ostream* os) {
  *os << c.name;
}

class SendKeysTest : public KeysTest, public ::testing::WithParamInterface<KeysCase> {};

// Each string runs twice, without and with waiting, and both runs must match the same expected
// steps. `Reset()` clears the previous run's calls first.
TEST_P(SendKeysTest, SendsTheseStepsAndReturnsTheResult) {
  const KeysCase& c = GetParam();
  for (bool wait : {false, true}) {
    keyboard.Reset();
    EXPECT_EQ(SendKeys(c.keys.c_str(), wait), c.result) << "wait " << wait;
    EXPECT_EQ(Recorded(), c.steps) << "wait " << wait;
    if (c.typed != nullptr) {
      EXPECT_EQ(keyboard.TypedText(), c.typed);
    }
    // Whatever the string, no key is left down.
    EXPECT_TRUE(keyboard.KeysHeldDown().empty());
  }
}

// Both "~" and {ENTER} produce this single tap of VK_RETURN.
const Steps Enter = Tap(VK_RETURN);

// A letter is tapped by its upper-case key code, and a capital letter is wrapped in Shift. "," is
// 0xBC on the US layout. A lone parenthesis is consumed silently. A character no key gives shows
// "Invalid KeyName" (no blank, unlike the unknown-name box), and typing continues with a true
// result.
INSTANTIATE_TEST_SUITE_P(
    Characters, SendKeysTest,
    ::testing::Values(
        KeysCase{"Reading", "1,23~", Tap('1') + Tap(0xBC) + Tap('2') + Tap('3') + Enter, true,
                 "1,23\n"},
        KeysCase{"SmallAndCapitalLetters", "aB", Tap('A') + Shifted(Tap('B')), true, "aB"},
        KeysCase{"BlankIsASpace", "a b", Tap('A') + Tap(VK_SPACE) + Tap('B'), true, "a b"},
        KeysCase{"ShiftedSymbolFromTheLayout", "!", Shifted(Tap('1')), true, "!"},
        KeysCase{"BareRightBrace", "}", Shifted(Tap(0xDD)), true, "}"},
        KeysCase{"LoneOpenParenthesis", "(", {}, true, ""},
        KeysCase{"LoneCloseParenthesis", ")", {}, true, ""},
        KeysCase{"CharacterNoKeyGives", "\x80", Box("Invalid KeyName"), true, ""},
        KeysCase{"TheRestIsTypedAfterABadCharacter", "a\tb",
                 Tap('A') + Box("Invalid KeyName") + Tap('B'), true, "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// "+", "^" and "%" press Shift, Control and Alt. They are released after the next key, always in
// the order Shift, Control, Alt, whatever order they were pressed in. Two pluses give two downs
// but one up. A bad character or bad name does not consume them, but "~" does. "(" holds them
// until the first ")". Groups do not nest, so "+((a)b)" releases Shift at the inner ")" and the
// outer ")" does nothing. An open group, or one opened with no keys after it, is released at the
// end.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, SendKeysTest,
    ::testing::Values(
        KeysCase{"ShiftForTheNextKeyOnly", "+ab",
                 Down(VK_SHIFT) + Tap('A') + Up(VK_SHIFT) + Tap('B'), true, "Ab"},
        KeysCase{"ShiftForTheGroup", "+(ab)", Down(VK_SHIFT) + Tap('A') + Tap('B') + Up(VK_SHIFT),
                 true, "AB"},
        KeysCase{"Control", "^s", Down(VK_CONTROL) + Tap('S') + Up(VK_CONTROL), true, "<C-s>"},
        KeysCase{"Alt", "%f", Down(VK_MENU) + Tap('F') + Up(VK_MENU), true, "<A-f>"},
        KeysCase{"AltAloneIsReleasedAtTheEnd", "%", Down(VK_MENU) + Up(VK_MENU), true, ""},
        KeysCase{"ReleasedInTheOrderShiftControlAlt", "%^+a",
                 Down(VK_MENU) + Down(VK_CONTROL) + Down(VK_SHIFT) + Tap('A') + Up(VK_SHIFT) +
                     Up(VK_CONTROL) + Up(VK_MENU),
                 true, "<C-A-S-a>"},
        KeysCase{"TwoPlusesTwoDownsOneUp", "++a",
                 Down(VK_SHIFT) + Down(VK_SHIFT) + Tap('A') + Up(VK_SHIFT), true, "A"},
        KeysCase{"PlusBeforeAShiftedCharacterTwoUps", "+A",
                 Down(VK_SHIFT) + Shifted(Tap('A')) + Up(VK_SHIFT), true, "A"},
        KeysCase{"ModifierHeldOverABadCharacter",
                 "+\x80"
                 "a",
                 Down(VK_SHIFT) + Box("Invalid KeyName") + Tap('A') + Up(VK_SHIFT), true, "A"},
        KeysCase{"ModifierHeldOverABadName", "+{NOSUCH}a",
                 Down(VK_SHIFT) + Box("Invalid Key Name") + Tap('A') + Up(VK_SHIFT), true, "A"},
        KeysCase{"EnterReleasesTheModifiers", "+~a",
                 Down(VK_SHIFT) + Enter + Up(VK_SHIFT) + Tap('A'), true, "\na"},
        KeysCase{"GroupsDoNotNest", "+((a)b)", Down(VK_SHIFT) + Tap('A') + Up(VK_SHIFT) + Tap('B'),
                 true, "Ab"},
        KeysCase{"GroupKeepsModifiersOverEnter", "^(a~b)",
                 Down(VK_CONTROL) + Tap('A') + Enter + Tap('B') + Up(VK_CONTROL), true,
                 "<C-a><C-vk 0x0D><C-b>"},
        // The group is never closed: its owed key-ups still come at the end.
        KeysCase{"OpenGroupReleasedAtTheEnd", "+(a", Down(VK_SHIFT) + Tap('A') + Up(VK_SHIFT), true,
                 "A"},
        KeysCase{"OpenGroupReleasesAllInOrder", "%(^+ab",
                 Down(VK_MENU) + Down(VK_CONTROL) + Down(VK_SHIFT) + Tap('A') + Tap('B') +
                     Up(VK_SHIFT) + Up(VK_CONTROL) + Up(VK_MENU)},
        KeysCase{"GroupOpenedAfterItsKeysIsReleased", "a+(",
                 Tap('A') + Down(VK_SHIFT) + Up(VK_SHIFT)}),
    [](const auto& info) { return std::string(info.param.name); });

// Names are upper-cased. Two blanks before the count work because the text after the first blank
// is converted with its leading blanks. Navigation keys carry the extended flag. PRTSC taps 0x2A
// with scan 0, and NUMLOCK sends nothing. "{{" types "{" and skips the next character unseen. A
// "}" right after a brace form replaces it, typing "}" and dropping the name and even a bad count.
// A one-character name is upper-cased and typed through the layout, so {~} and {+} lose their
// syntax meaning. A brace form releases modifiers like any key.
INSTANTIATE_TEST_SUITE_P(
    Braces, SendKeysTest,
    ::testing::Values(
        KeysCase{"NamedKey", "{ENTER}", Enter, true, "\n"},
        KeysCase{"NamesAreUpperCased", "{enter 3}", Tap(VK_RETURN, 3)},
        KeysCase{"NamedKeyWithCount", "{ENTER 3}", Tap(VK_RETURN, 3), true, "\n\n\n"},
        KeysCase{"TwoBlanksBeforeTheCount", "{ENTER  3}", Tap(VK_RETURN, 3)},
        KeysCase{"ExtendedNamedKeys", "{PGDN}{DEL}{left 2}",
                 ExtendedTap(VK_NEXT) + ExtendedTap(VK_DELETE) + ExtendedTap(VK_LEFT) +
                     ExtendedTap(VK_LEFT)},
        KeysCase{"PrintScreenIsVkPrint", "{PRTSC}", {Event(0x2A, 0, 0), Event(0x2A, 0, 2)}},
        KeysCase{"NumLockSendsNoEvent", "{NUMLOCK}", {}},
        KeysCase{"EmptyName", "{}", Box("Invalid Key Name")},
        KeysCase{"EmptyNameWithACount", "{ 3}", Box("Invalid Key Name")},
        KeysCase{"UnknownName", "a{INSERT}b", Tap('A') + Box("Invalid Key Name") + Tap('B')},
        KeysCase{"LeftBrace", "{{}", Shifted(Tap(0xDB)), true, "{"},
        KeysCase{"LeftBraceSkipsTheThirdCharacterUnseen", "{{xa", Shifted(Tap(0xDB)) + Tap('A'),
                 true, "{a"},
        KeysCase{"LeftBraceAtTheEnd", "{{", Shifted(Tap(0xDB)), true, "{"},
        KeysCase{"LeftBraceThenBareRightBrace", "{{}}", Shifted(Tap(0xDB)) + Shifted(Tap(0xDD)),
                 true, "{}"},
        KeysCase{"RightBrace", "{}}", Shifted(Tap(0xDD)), true, "}"},
        KeysCase{"RightBraceDropsTheName", "{ENTER}}", Shifted(Tap(0xDD)), true, "}"},
        KeysCase{"RightBraceDropsABadCount", "{ENTER x}}", Shifted(Tap(0xDD)), true, "}"},
        KeysCase{"OneCharacterIsUpperCased", "{a 3}", Shifted(Tap('A', 3)), true, "AAA"},
        KeysCase{"OneCharacterTypedThroughTheLayout", "{b}", Shifted(Tap('B')), true, "B"},
        KeysCase{"TildeInBracesIsNoEnter", "{~}", Shifted(Tap(0xC0)), true, "~"},
        KeysCase{"PlusInBracesIsNoModifier", "{+}a", Shifted(Tap(0xBB)) + Tap('A'), true, "+a"},
        KeysCase{"SyntaxCharactersInBraces", "{^}{%}{(}{)}",
                 Shifted(Tap('6')) + Shifted(Tap('5')) + Shifted(Tap('9')) + Shifted(Tap('0')),
                 true, "^%()"},
        // The first blank splits: the name before it is empty.
        KeysCase{"BlankInBracesIsNoSpace", "{  2}", Box("Invalid Key Name")},
        KeysCase{"BraceFormReleasesTheModifiers", "^{F12}a",
                 Down(VK_CONTROL) + Tap(VK_F12) + Up(VK_CONTROL) + Tap('A'), true, "<C-vk 0x7B>a"},
        // Nothing is sent for a one-character name no key gives, and it is reported.
        KeysCase{"OneCharacterNoKeyGives", "{\x80}", Box("Invalid KeyName")},
        KeysCase{"OneCharacterNoKeyGivesKeepsTheModifiers", "+{\x80 2}a",
                 Down(VK_SHIFT) + Box("Invalid KeyName") + Tap('A') + Up(VK_SHIFT), true, "A"}),
    [](const auto& info) { return std::string(info.param.name); });

// The tap count is the value modulo 65536, and zero taps still press and release the layout Shift
// of {a 0}. Only 20 characters enter the braces. "ENTER " (6) plus fourteen zeros fills the cap,
// so the "2" is lost and the count is 0. With twelve zeros the total is 19 and the digit stays. A
// 25-letter name is cut to an unknown one. After the cap, input is skipped up to the "}".
INSTANTIATE_TEST_SUITE_P(
    Counts, SendKeysTest,
    ::testing::Values(
        KeysCase{"MinusOneIs65535", "{ENTER -1}", Tap(VK_RETURN, 65535)},
        KeysCase{"65536IsZero", "{ENTER 65536}", {}},
        KeysCase{"Hexadecimal", "{ENTER $1F}", Tap(VK_RETURN, 31)},
        KeysCase{"HexadecimalLowerCasePrefix", "{ENTER 0x10}", Tap(VK_RETURN, 16)},
        KeysCase{"PlusSign", "{ENTER +5}", Tap(VK_RETURN, 5)},
        KeysCase{"CountZero", "{ENTER 0}", {}},
        KeysCase{"CountZeroStillPressesTheModifiers", "{a 0}", Shifted({})},
        // Only 20 characters enter the name: ENTER, a blank, fourteen zeros.
        KeysCase{"TwentyCharacterCap", "{ENTER " + std::string(14, '0') + "2}", {}},
        KeysCase{"NineteenCharactersKeepTheDigit", "{ENTER " + std::string(12, '0') + "2}",
                 Tap(VK_RETURN, 2)},
        KeysCase{"CapCutsALongName", "{ENTERENTERENTERENTERENTER}", Box("Invalid Key Name")},
        KeysCase{"CapThenCloseFarAway",
                 "{ENTER " + std::string(13, '0') + "1" + std::string(300, 'x') + "}a",
                 Enter + Tap('A')}),
    [](const auto& info) { return std::string(info.param.name); });

// A string with no "}" after a "{" fails. The owed key-ups are sent, then a "No Close" box, and
// nothing after the brace is sent. Inside a group, the group's Shift is released before the box.
INSTANTIATE_TEST_SUITE_P(
    Failures, SendKeysTest,
    ::testing::Values(
        KeysCase{"Empty", "", {}, false}, KeysCase{"LoneOpenBrace", "{", Box("No Close"), false},
        KeysCase{"NoCloseAfterKeys", "ab{", Tap('A') + Tap('B') + Box("No Close"), false, "ab"},
        KeysCase{"NoCloseReadsNothingAfterTheBrace", "a{b~", Tap('A') + Box("No Close"), false},
        // The owed key-ups come before the box, in the order Shift, Control, Alt.
        KeysCase{"NoCloseReleasesTheModifiers", "%^+{ENTER",
                 Down(VK_MENU) + Down(VK_CONTROL) + Down(VK_SHIFT) + Up(VK_SHIFT) + Up(VK_CONTROL) +
                     Up(VK_MENU) + Box("No Close"),
                 false},
        KeysCase{"NoCloseInsideAGroup", "+(a{",
                 Down(VK_SHIFT) + Tap('A') + Up(VK_SHIFT) + Box("No Close"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty string fails before any call, not even a box.
TEST_F(KeysTest, AnEmptyStringCallsNothing) {
  EXPECT_FALSE(SendKeys("", true));
  EXPECT_TRUE(keyboard.Calls().empty());
}

struct BadCountCase {
  const char* name;
  const char* keys;
  const char* countText;
  // `countText` is the count text as upper-cased: "x" is reported as "X".
  Steps steps;  // sent before the failing brace form, then the owed key-ups
};

void PrintTo(const BadCountCase& c, std::ostream* os) {
  *os << c.name;
}

class BadCountTest : public KeysTest, public ::testing::WithParamInterface<BadCountCase> {};

// `CountConversionError` escapes `SendKeys`. Nothing from the failing brace on is sent, but owed
// modifiers are released first, so no key stays down. "{ }" raises with an empty count text, while
// "{ 3}" shows a box. So the count is converted before the name is looked up.
TEST_P(BadCountTest, RaisesTheCountTextAndSendsNothingFromTheBraceOn) {
  const BadCountCase& c = GetParam();
  try {
    SendKeys(c.keys, false);
    ADD_FAILURE() << "no CountConversionError";
  } catch (const SendKey32::CountConversionError& e) {
    EXPECT_EQ(e.text(), c.countText);
    EXPECT_EQ(std::string(e.what()),
              "'" + std::string(c.countText) + "' is not a valid integer value");
  }
  EXPECT_EQ(Recorded(), c.steps);
  EXPECT_TRUE(keyboard.KeysHeldDown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Counts, BadCountTest,
    ::testing::Values(BadCountCase{"OneBlankInBraces", "{ }", "", {}},
                      BadCountCase{"Letter", "{ENTER x}", "X", {}},
                      BadCountCase{"TrailingBlank", "{ENTER 3 }", "3 ", {}},
                      BadCountCase{"TooLarge", "{ENTER 2147483648}", "2147483648", {}},
                      BadCountCase{"NineHexDigits", "{a $123456789}", "$123456789", {}},
                      BadCountCase{"KeysBeforeAreSent", "ab{ENTER x}c", "X", Tap('A') + Tap('B')},
                      BadCountCase{"OwedModifiersAreReleased", "%^+{ENTER x}c", "X",
                                   Down(VK_MENU) + Down(VK_CONTROL) + Down(VK_SHIFT) +
                                       Up(VK_SHIFT) + Up(VK_CONTROL) + Up(VK_MENU)},
                      BadCountCase{"OwedModifiersOfAGroupAreReleased", "^(a{ENTER +}", "+",
                                   Down(VK_CONTROL) + Tap('A') + Up(VK_CONTROL)}),
    [](const auto& info) { return std::string(info.param.name); });

// A box is modal: the keys after it are sent only once it has been closed.
TEST_F(KeysTest, KeysAfterABoxWaitUntilItIsClosed) {
  std::vector<std::size_t> eventsWhileShown;
  // Each box records how many key events were sent when it was shown. That is 2 (the tap of "a")
  // for {NOSUCH} and 4 (after "b") for "\x80", so "c" follows only once that box has returned.
  keyboard.OnMessageBox([&](const auto&) { eventsWhileShown.push_back(keyboard.Events().size()); });
  EXPECT_TRUE(
      SendKeys("a{NOSUCH}b\x80"
               "c",
               true));
  EXPECT_EQ(eventsWhileShown, (std::vector<std::size_t>{2, 4}));
  EXPECT_EQ(keyboard.TypedText(), "abc");
}

// Inside a group, the key-ups wait for the ")" exactly as without the group
// being left open.
TEST_F(KeysTest, ModifierTimingInsideAGroupIsUnchanged) {
  SendKeys("+(ab)c", false);
  const auto closed = Recorded();
  keyboard.Reset();
  SendKeys("+(ab", false);
  const auto open = Recorded();
  // The closed run ends with the two events of "c". Without them it must equal the open run, so
  // Shift is released after "b" in both runs.
  EXPECT_EQ(Steps(closed.begin(), closed.end() - 2), open);
}

}  // namespace
}  // namespace keys_test
