// The recording keyboard's US and German layouts and its reading of the
// events, which the other tests rely on.
#include <string>

#include "../keys/keys_fixture.h"
#include "keys/key_events.h"
#include "tests/fakes/de_layout.h"

namespace fakes_test {
namespace {

using namespace keys_test;
using namespace platform;
namespace us = fakes::us_layout;

// The US keyboard as its key caps show it, row by row: each key's virtual key,
// its scan code, and what it types plain and with Shift. Written out apart
// from the fake's own tables, so that a wrong entry there shows here rather
// than as a puzzling failure of a test that relies on the layout.
struct KeyCap {
  BYTE vk;
  BYTE scan;
  char plain;
  char shifted;
};

constexpr KeyCap kUsKeyCaps[] = {
    {0xC0, 0x29, '`', '~'},  {'1', 0x02, '1', '!'},   {'2', 0x03, '2', '@'},
    {'3', 0x04, '3', '#'},   {'4', 0x05, '4', '$'},   {'5', 0x06, '5', '%'},
    {'6', 0x07, '6', '^'},   {'7', 0x08, '7', '&'},   {'8', 0x09, '8', '*'},
    {'9', 0x0A, '9', '('},   {'0', 0x0B, '0', ')'},   {0xBD, 0x0C, '-', '_'},
    {0xBB, 0x0D, '=', '+'},  {'Q', 0x10, 'q', 'Q'},   {'W', 0x11, 'w', 'W'},
    {'E', 0x12, 'e', 'E'},   {'R', 0x13, 'r', 'R'},   {'T', 0x14, 't', 'T'},
    {'Y', 0x15, 'y', 'Y'},   {'U', 0x16, 'u', 'U'},   {'I', 0x17, 'i', 'I'},
    {'O', 0x18, 'o', 'O'},   {'P', 0x19, 'p', 'P'},   {0xDB, 0x1A, '[', '{'},
    {0xDD, 0x1B, ']', '}'},  {0xDC, 0x2B, '\\', '|'}, {'A', 0x1E, 'a', 'A'},
    {'S', 0x1F, 's', 'S'},   {'D', 0x20, 'd', 'D'},   {'F', 0x21, 'f', 'F'},
    {'G', 0x22, 'g', 'G'},   {'H', 0x23, 'h', 'H'},   {'J', 0x24, 'j', 'J'},
    {'K', 0x25, 'k', 'K'},   {'L', 0x26, 'l', 'L'},   {0xBA, 0x27, ';', ':'},
    {0xDE, 0x28, '\'', '"'}, {'Z', 0x2C, 'z', 'Z'},   {'X', 0x2D, 'x', 'X'},
    {'C', 0x2E, 'c', 'C'},   {'V', 0x2F, 'v', 'V'},   {'B', 0x30, 'b', 'B'},
    {'N', 0x31, 'n', 'N'},   {'M', 0x32, 'm', 'M'},   {0xBC, 0x33, ',', '<'},
    {0xBE, 0x34, '.', '>'},  {0xBF, 0x35, '/', '?'},  {VK_SPACE, 0x39, ' ', ' '},
};

TEST(UsLayout, EveryKeyCapTypesWhatItShowsAndNoOtherCharacterHasAKey) {
  bool onACap[256] = {};
  for (const KeyCap& cap : kUsKeyCaps) {
    SCOPED_TRACE(std::string("key ") + cap.plain);
    onACap[static_cast<unsigned char>(cap.plain)] = true;
    onACap[static_cast<unsigned char>(cap.shifted)] = true;
    EXPECT_EQ(us::KeyScanOf(cap.plain), cap.vk);
    if (cap.shifted != cap.plain) {
      EXPECT_EQ(us::KeyScanOf(cap.shifted), 0x0100 | cap.vk);
    }
    EXPECT_EQ(us::CharacterOf(cap.vk, false), cap.plain);
    EXPECT_EQ(us::CharacterOf(cap.vk, true), cap.shifted);
    EXPECT_EQ(us::ScanCodeOf(cap.vk), cap.scan);
  }
  for (int c = 0; c < 256; ++c) {
    if (!onACap[c]) {
      EXPECT_EQ(us::KeyScanOf(static_cast<char>(c)), -1) << c;
    }
  }
}

TEST(UsLayout, ScanCodesOfTheNamedKeys) {
  EXPECT_EQ(us::ScanCodeOf(VK_RETURN), 0x1C);
  EXPECT_EQ(us::ScanCodeOf(VK_SHIFT), 0x2A);
  EXPECT_EQ(us::ScanCodeOf(VK_CONTROL), 0x1D);
  EXPECT_EQ(us::ScanCodeOf(VK_MENU), 0x38);
  EXPECT_EQ(us::ScanCodeOf(VK_LEFT), 0x4B);
  EXPECT_EQ(us::ScanCodeOf(VK_DELETE), 0x53);
  EXPECT_EQ(us::ScanCodeOf(VK_F12), 0x58);
  EXPECT_EQ(us::ScanCodeOf(VK_PRINT), 0);
}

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
  namespace de = fakes::de_layout;
  int keys = 0;
  for (int c = 0x20; c < 256; ++c) {
    const SHORT keyScan = de::KeyScanOf(static_cast<char>(c));
    if (keyScan == -1) continue;
    ++keys;
    const auto vk = static_cast<BYTE>(keyScan & 0xFF);
    const int modifiers = (keyScan >> 8) & 0xFF;
    ASSERT_TRUE(modifiers == 0 || modifiers == 1 || modifiers == 6) << c;
    EXPECT_NE(de::ScanCodeOf(vk), 0) << c;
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
  EXPECT_EQ(de::KeyScanOf('`'), 0x01DD);
  EXPECT_EQ(de::CharacterCodeOf(0xDC), 0x8000005Eu);
}

TEST_F(KeysTest, OnTheGermanLayoutAltGrTypesItsCharacterAndADeadKeyIsMarked) {
  keyboard.SetLayout(fakes::Layout::de);
  SendKey32::PressKeyScan(0x0651, 1, true, false);  // AltGr+Q
  SendKey32::PressKeyScan(0x00DE, 1, true, false);  // the ä key
  SendKey32::PressKeyScan(0x00DC, 1, true, false);  // dead ^
  SendKey32::PressKeyScan(0x0159, 1, true, false);  // Shift+Y
  EXPECT_EQ(keyboard.TypedText(), "@\u00E4<dead ^>Y");
}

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
}  // namespace fakes_test
