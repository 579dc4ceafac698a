// TypeText on the recording keyboard's US and German layouts: which
// characters go by their key, which through the Unicode character input, and
// which are left out; never a box, never a key left down.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "keys/literal_keys.h"
#include "keys_fixture.h"
#include "tests/fakes/ansi_text.h"
#include "tests/fakes/de_layout.h"

namespace keys_test {
namespace {

using fakes::KeyboardFunction;
using fakes::Layout;
using fakes::Utf8FromAnsi;

// The way TypeText is expected to deliver one character: by pressing its key, through one Unicode
// input, or not at all.
enum class Path { key, unicode, leftOut };

// One character on one layout, with the path it must take; vk and shift are read only for
// Path::key and unit only for Path::unicode, so the builders below leave the unused fields zero.
struct CharacterCase {
  Layout layout;
  char c;
  Path path;
  BYTE vk = 0;         // Path::key
  bool shift = false;  // Path::key
  char16_t unit = 0;   // Path::unicode
};

// A key case; shift defaults to false so an unshifted key such as the space needs only its vk.
CharacterCase Key(Layout layout, char c, BYTE vk, bool shift = false) {
  return {layout, c, Path::key, vk, shift, 0};
}
CharacterCase Unicode(Layout layout, char c, char16_t unit) {
  return {layout, c, Path::unicode, 0, false, unit};
}
CharacterCase LeftOut(Layout layout, char c) {
  return {layout, c, Path::leftOut, 0, false, 0};
}

// Names a failing parameter, e.g. "de 0xe4"; the char goes through unsigned char before int so a
// byte above 0x7F prints as two hex digits instead of a sign-extended negative number.
void PrintTo(const CharacterCase& c, std::ostream* os) {
  *os << (c.layout == Layout::de ? "de " : "us ") << "0x" << std::hex
      << static_cast<int>(static_cast<unsigned char>(c.c));
}

// The scan code the fake layout gives a vk, so an expected event carries the same scan code that
// TypeText is expected to look up.
BYTE ScanOf(Layout layout, BYTE vk) {
  return layout == Layout::de ? fakes::de_layout::ScanCodeOf(vk) : fakes::us_layout::ScanCodeOf(vk);
}

// Builds the expected keybd_event text through the same KeyboardCall::Text formatter the recording
// uses, so only the arguments (vk, scan code, flags, 0) are compared, never the formatting.
std::string EventText(Layout layout, BYTE vk, platform::DWORD flags) {
  fakes::KeyboardCall call;
  call.args = {vk, ScanOf(layout, vk), flags, 0};
  return call.Text();
}

// The expected text of one SendInput call carrying the unit's down and up, with sizeof(INPUT) as
// its size argument; e.g. unit 0x20AC gives "[U+20AC down, U+20AC up]". A char16_t never needs
// more than four hex digits, so 64 bytes hold the whole line.
std::string UnicodeText(char16_t unit) {
  char text[64];
  std::snprintf(text, sizeof text, "SendInput(2, [U+%04X down, U+%04X up], %zu) -> 2",
                static_cast<unsigned>(unit), static_cast<unsigned>(unit), sizeof(platform::INPUT));
  return text;
}

class TypeTextTest : public KeysTest {
 protected:
  // The key events and Unicode input, as texts, in order.
  std::vector<std::string> Sent() const {
    // Only keybd_event and SendInput calls are kept; every other recorded call is dropped, so the
    // comparison sees just what was typed.
    std::vector<std::string> sent;
    for (const auto& call : keyboard.Calls()) {
      if (call.function == KeyboardFunction::keybd_event ||
          call.function == KeyboardFunction::SendInput) {
        sent.push_back(call.Text());
      }
    }
    return sent;
  }
};

// CharacterTest: one run of the test below per CharacterCase listed in the instantiations.
class CharacterTest : public TypeTextTest, public ::testing::WithParamInterface<CharacterCase> {};

// Key(us, 'A', 0x41, true) expects four events in this order: Shift down, 0x41 down, 0x41 up
// (flags 2), Shift up. A Unicode case expects one SendInput, and a left-out case expects nothing
// at all.
TEST_P(CharacterTest, GoesByItsPlainKeyOrTheUnicodeInputOrIsLeftOutWithALine) {
  const CharacterCase& c = GetParam();
  keyboard.SetLayout(c.layout);
  // Capture starts before TypeText, so the line naming a left-out or rejected character is caught.
  testing::internal::CaptureStderr();
  // The wait flag is off, so no message pumping is mixed into the recorded calls.
  SendKey32::TypeText(std::string(1, c.c), false);
  const std::string stderrText = testing::internal::GetCapturedStderr();

  std::vector<std::string> wanted;
  if (c.path == Path::key) {
    if (c.shift) wanted.push_back(EventText(c.layout, platform::VK_SHIFT, 0));
    wanted.push_back(EventText(c.layout, c.vk, 0));
    wanted.push_back(EventText(c.layout, c.vk, 2));
    if (c.shift) wanted.push_back(EventText(c.layout, platform::VK_SHIFT, 2));
  } else if (c.path == Path::unicode) {
    wanted.push_back(UnicodeText(c.unit));
  }
  EXPECT_EQ(Sent(), wanted);

  // A left-out character types nothing and is named on exactly one stderr line by its byte in the
  // form 0x81, with uppercase hex.
  if (c.path == Path::leftOut) {
    EXPECT_EQ(keyboard.TypedText(), "");
    // Holds "0x", two hex digits and the terminator.
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(c.c)));
    EXPECT_NE(stderrText.find(byte), std::string::npos) << stderrText;
    EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 1) << stderrText;
  } else {
    // TypedText records UTF-8, so the expected text is the character's Windows-1252 byte
    // converted, e.g. '\x80' becomes the euro sign.
    EXPECT_EQ(keyboard.TypedText(), Utf8FromAnsi(std::string(1, c.c)));
    EXPECT_EQ(stderrText, "");
  }
  // Every path, the left-out one included, must end with no box shown and every key released.
  EXPECT_TRUE(keyboard.BoxTexts().empty());
  EXPECT_TRUE(keyboard.KeysHeldDown().empty());
}

// Short names so the case lists below fit.
constexpr Layout us = Layout::us;
constexpr Layout de = Layout::de;

// On US, every key case whose character sits on a shifted key also expects Shift around its key.
INSTANTIATE_TEST_SUITE_P(
    UsLayout, CharacterTest,
    ::testing::Values(
        // Key-string syntax is typed as itself.
        Key(us, '+', 0xBB, true), Key(us, '^', 0x36, true), Key(us, '%', 0x35, true),
        Key(us, '~', 0xC0, true), Key(us, '(', 0x39, true), Key(us, ')', 0x30, true),
        Key(us, '{', 0xDB, true), Key(us, '}', 0xDD, true), Key(us, ' ', 0x20), Key(us, 'a', 0x41),
        Key(us, 'A', 0x41, true), Key(us, ',', 0xBC), Key(us, '@', 0x32, true),
        // Latin-1 letters and signs have no key here.
        Unicode(us, '\xE4', 0x00E4), Unicode(us, '\xB5', 0x00B5), Unicode(us, '\xA7', 0x00A7),
        Unicode(us, '\xA0', 0x00A0), Unicode(us, '\xFF', 0x00FF),
        // Windows-1252's own characters between 0x80 and 0x9F.
        Unicode(us, '\x80', 0x20AC), Unicode(us, '\x9F', 0x0178), Unicode(us, '\x8A', 0x0160),
        LeftOut(us, '\x81'), LeftOut(us, '\x8D'), LeftOut(us, '\x8F'), LeftOut(us, '\x90'),
        LeftOut(us, '\x9D')));

// On the German layout the same characters can take other keys or paths: '+' needs no Shift here,
// and '@' goes through Unicode instead of a key.
INSTANTIATE_TEST_SUITE_P(
    GermanLayout, CharacterTest,
    ::testing::Values(
        Key(de, '+', 0xBB), Key(de, '%', 0x35, true), Key(de, '(', 0x38, true), Key(de, 'z', 0x5A),
        Key(de, 'Y', 0x59, true), Key(de, '#', 0xBF), Key(de, '<', 0xE2), Key(de, '\xE4', 0xDE),
        Key(de, '\xD6', 0xC0, true), Key(de, '\xDF', 0xDB), Key(de, '\xA7', 0x33, true),
        // AltGr: Control+Alt is not AltGr under Wine.
        Unicode(de, '@', u'@'), Unicode(de, '\x80', 0x20AC), Unicode(de, '{', u'{'),
        Unicode(de, '[', u'['), Unicode(de, ']', u']'), Unicode(de, '}', u'}'),
        Unicode(de, '\\', u'\\'), Unicode(de, '~', u'~'), Unicode(de, '|', u'|'),
        Unicode(de, '\xB2', 0x00B2), Unicode(de, '\xB3', 0x00B3), Unicode(de, '\xB5', 0x00B5),
        // Dead keys: pressed alone they would change the next character.
        Unicode(de, '^', u'^'), Unicode(de, '\xB4', 0x00B4), Unicode(de, '`', u'`'),
        Unicode(de, '\xB0', 0x00B0),  // Shift on the dead key ^
        // Only through a dead key, or not at all.
        Unicode(de, '\xE9', 0x00E9), Unicode(de, '\xA3', 0x00A3), LeftOut(de, '\x90')));

// With SendInput failing on the German layout, '{' (a Unicode character there) is rejected and
// named as 0x7B "{", and 0x81 is left out before reaching SendInput. '1', ',' and '5' still go by
// their keys, which leaves two stderr lines and one SendInput call.
TEST_F(TypeTextTest, ARejectedCharacterIsNamedOnStderrAndTheRestIsTyped) {
  keyboard.SetLayout(Layout::de);
  keyboard.FailSendInput(true);
  testing::internal::CaptureStderr();
  // The string is split after \x81 because a hex escape swallows every hex digit that follows, so
  // "\x815" would be one escape instead of 0x81 followed by '5'.
  SendKey32::TypeText(
      "1,{\x81"
      "5",
      false);
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_EQ(keyboard.TypedText(), "1,5");
  EXPECT_NE(stderrText.find("0x7B \"{\""), std::string::npos) << stderrText;
  EXPECT_NE(stderrText.find("0x81"), std::string::npos) << stderrText;
  EXPECT_EQ(std::count(stderrText.begin(), stderrText.end(), '\n'), 2) << stderrText;
  EXPECT_EQ(keyboard.CountOf(KeyboardFunction::SendInput), 1);  // 0x81 never gets that far
  EXPECT_TRUE(keyboard.BoxTexts().empty());
  EXPECT_TRUE(keyboard.KeysHeldDown().empty());
}

// With the wait flag, the keyboard messages that a Unicode character posts are
// taken right after it, as after a key event.
TEST_F(TypeTextTest, TheUnicodeInputPumpsWithTheWaitFlag) {
  keyboard.QueueMessage(0x0102);  // WM_CHAR
  keyboard.QueueMessage(0x0113);  // WM_TIMER stays
  // 'ä' goes through the Unicode input, so with the wait flag the peek must come directly after
  // its SendInput call.
  SendKey32::TypeText("\xE4", true);
  const auto texts = keyboard.CallTexts();
  ASSERT_GE(texts.size(), 2u);
  // Finds the SendInput of U+00E4; the call recorded right after it must be the peek that took the
  // queued WM_CHAR.
  const auto sendInput = std::find(texts.begin(), texts.end(), UnicodeText(0x00E4));
  ASSERT_NE(sendInput, texts.end());
  EXPECT_EQ(*(sendInput + 1), "PeekMessageA(0, 0x100, 0x108, 1) -> 0x0102");
  // The peek covers only 0x100 to 0x108, so WM_TIMER at 0x113 is still queued.
  ASSERT_EQ(keyboard.QueuedMessages().size(), 1u);
  EXPECT_EQ(keyboard.QueuedMessages()[0].message, 0x0113u);
}

// On German, ä goes by its key, '{' and '`' go through Unicode (see the German cases), and two
// SendInput calls leave ',' to its key; the text must still come out in input order.
TEST_F(TypeTextTest, AWholeReadingOfMixedPathsArrivesInOrder) {
  keyboard.SetLayout(Layout::de);
  SendKey32::TypeText("\xE4,{`", true);
  EXPECT_EQ(keyboard.TypedText(), "ä,{`");
  EXPECT_EQ(keyboard.CountOf(KeyboardFunction::SendInput), 2);
  EXPECT_TRUE(keyboard.KeysHeldDown().empty());
}

}  // namespace
}  // namespace keys_test
