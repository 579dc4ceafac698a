// The recording keyboard's US and German layouts and its reading of the
// events, which the other tests rely on.
#include <string>

#include "keys/key_events.h"
#include "keys_fixture.h"
#include "platform/fake/de_layout.h"

namespace keys_test {
namespace {

using namespace platform;
namespace us = platform::fake::us_layout;

// For every byte: outside 0x20 to 0x7E there is no key (-1). Inside it, the low byte is the vk and
// the high byte the modifiers, either none or Shift (1), and that key with that Shift types the
// character back; e.g. 'A' gives 0x0141, vk 0x41 with Shift.
TEST(UsLayout, EveryPrintableCharacterHasAKeyThatTypesItBack) {
  for (int c = 0; c < 256; ++c) {
    const SHORT keyScan = us::KeyScanOf(static_cast<char>(c));
    if (c < 0x20 || c > 0x7E) {
      EXPECT_EQ(keyScan, -1) << c;
      continue;
    }
    ASSERT_NE(keyScan, -1) << c;
    const auto vk = static_cast<BYTE>(keyScan & 0xFF);
    const int modifiers = (keyScan >> 8) & 0xFF;
    EXPECT_TRUE(modifiers == 0 || modifiers == 1) << c;
    EXPECT_EQ(us::CharacterOf(vk, modifiers == 1), static_cast<char>(c)) << c;
    EXPECT_NE(us::ScanCodeOf(vk), 0) << c;
  }
  EXPECT_EQ(us::KeyScanOf('a'), 0x0041);
  EXPECT_EQ(us::KeyScanOf('A'), 0x0141);
  EXPECT_EQ(us::KeyScanOf('}'), 0x01DD);
  EXPECT_EQ(us::KeyScanOf('{'), 0x01DB);
  EXPECT_EQ(us::KeyScanOf('~'), 0x01C0);
}

TEST(UsLayout, ScanCodesOfTheNamedKeys) {
  EXPECT_EQ(us::ScanCodeOf(VK_RETURN), 0x1C);
  EXPECT_EQ(us::ScanCodeOf(VK_SHIFT), 0x2A);
  EXPECT_EQ(us::ScanCodeOf(VK_CONTROL), 0x1D);
  EXPECT_EQ(us::ScanCodeOf(VK_MENU), 0x38);
  EXPECT_EQ(us::ScanCodeOf(VK_LEFT), 0x4B);
  EXPECT_EQ(us::ScanCodeOf(VK_DELETE), 0x53);
  EXPECT_EQ(us::ScanCodeOf(VK_F12), 0x58);
  // VK_PRINT has no scan code in the fake and gives 0.
  EXPECT_EQ(us::ScanCodeOf(VK_PRINT), 0);
}

// Traced: Shift with A types 'A', '1' under Shift types '!', '1' after Shift's release types '1',
// Return types a newline, Control+S and Menu+F are marked <C-s> and <A-f>, and Delete, sent with
// flags 1 and 3, is marked by its vk.
TEST_F(KeysTest, TypedTextAppliesShiftAndMarksShortCutsAndOtherKeys) {
  auto send = [&](BYTE vk, DWORD flags) { keyboard.keybd_event(vk, 0, flags, 0); };
  send(VK_SHIFT, 0);
  send('A', 0);
  send('A', 2);
  send('1', 0);
  send(VK_SHIFT, 2);
  send('1', 0);
  send(VK_RETURN, 0);
  send(VK_CONTROL, 0);
  send('S', 0);
  send(VK_CONTROL, 2);
  send(VK_MENU, 0);
  send('F', 0);
  send(VK_MENU, 2);
  send(VK_DELETE, 1);
  send(VK_DELETE, 3);
  EXPECT_EQ(keyboard.TypedText(), "A!1\n<C-s><A-f><vk 0x2E>");
  // Enter, '1', 'S' and 'F' never went up.
  EXPECT_EQ(keyboard.KeysHeldDown(), (std::vector<BYTE>{VK_RETURN, '1', 'F', 'S'}));
}

// Every character the German layout has a key for is typed back by that key,
// AltGr (Control+Alt) included; a dead key types nothing by itself.
TEST(GermanLayout, EveryKeyTypesItsCharacterBackAndDeadKeysAreMarked) {
  namespace de = platform::fake::de_layout;
  // Counts the characters that have a key, checked against a floor after the loop.
  int keys = 0;
  for (int c = 0x20; c < 256; ++c) {
    const SHORT keyScan = de::KeyScanOf(static_cast<char>(c));
    if (keyScan == -1) continue;
    ++keys;
    const auto vk = static_cast<BYTE>(keyScan & 0xFF);
    const int modifiers = (keyScan >> 8) & 0xFF;
    // Beside none and Shift (1), German also uses 6, Control+Alt, as in AltGr+Q for '@'.
    ASSERT_TRUE(modifiers == 0 || modifiers == 1 || modifiers == 6) << c;
    EXPECT_NE(de::ScanCodeOf(vk), 0) << c;
    // A dead key is checked only for the top bit of its character code, since pressed alone it
    // types nothing.
    if (de::IsDeadKey(vk)) {
      EXPECT_NE(de::CharacterCodeOf(vk) & 0x80000000u, 0u) << c;
    } else {
      EXPECT_EQ(de::CharacterOf(vk, modifiers == 1, modifiers == 6), static_cast<char>(c)) << c;
    }
  }
  EXPECT_GT(keys, 95);  // all of printable ASCII, and the umlauts and signs
  EXPECT_EQ(de::KeyScanOf('z'), 0x005A);
  EXPECT_EQ(de::ScanCodeOf('Z'), 0x15);
  EXPECT_EQ(de::KeyScanOf('@'), 0x0651);
  // '`' is Shift on vk 0xDD, and 0xDC is the dead ^ key, whose character code is '^' with the top
  // bit set.
  EXPECT_EQ(de::KeyScanOf('`'), 0x01DD);
  EXPECT_EQ(de::CharacterCodeOf(0xDC), 0x8000005Eu);
}

// PressKeyScan takes the same vk-plus-modifier codes that KeyScanOf returns: 0x0651 types '@',
// 0x00DE types 'ä', the dead key 0x00DC is marked <dead ^>, and 0x0159 types 'Y'.
TEST_F(KeysTest, OnTheGermanLayoutAltGrTypesItsCharacterAndADeadKeyIsMarked) {
  keyboard.SetLayout(platform::fake::Layout::de);
  SendKey32::PressKeyScan(0x0651, 1, true, false);  // AltGr+Q
  SendKey32::PressKeyScan(0x00DE, 1, true, false);  // the ä key
  SendKey32::PressKeyScan(0x00DC, 1, true, false);  // dead ^
  SendKey32::PressKeyScan(0x0159, 1, true, false);  // Shift+Y
  EXPECT_EQ(keyboard.TypedText(), "@\u00E4<dead ^>Y");
}

// After Reset the injected failure and key state are gone, so GetKeyboardState succeeds with
// NUMLOCK at 0; that call is then the only one recorded.
TEST_F(KeysTest, ResetForgetsEverything) {
  keyboard.keybd_event('A', 0, 0, 0);
  keyboard.QueueMessage(0x100);
  keyboard.SetKeyStateByte(VK_NUMLOCK, 1);
  keyboard.FailGetKeyboardState(true);
  keyboard.Reset();
  BYTE table[256];
  EXPECT_EQ(keyboard.GetKeyboardState(table), 1);
  EXPECT_EQ(table[VK_NUMLOCK], 0);
  EXPECT_TRUE(keyboard.Events().empty());
  EXPECT_TRUE(keyboard.QueuedMessages().empty());
  EXPECT_EQ(keyboard.Calls().size(), 1u);
}

}  // namespace
}  // namespace keys_test
