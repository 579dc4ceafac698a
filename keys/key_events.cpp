/*
 * Turns key requests into synthesized keyboard events through the platform's keyboard interface.
 * PressKey and ReleaseKey send a virtual key's down and up events with its scan code, plus the
 * extended flag for the navigation block. PressKeyScan wraps a key in the Shift, Control and Alt
 * its key-scan high byte asks for, and SendUnicodeKey types a UTF-16 unit whatever the layout has.
 * With wait set, each event is followed by a pump of this thread's keyboard messages.
 */
#include "keys/key_events.h"

#include <cstdio>

#include "platform/keyboard.h"
#include "platform/keyboard_constants.h"

namespace SendKey32 {

using namespace platform;

constexpr KeySet ExtendedKeyCodes(VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_LEFT, VK_UP, VK_RIGHT,
                                  VK_DOWN, VK_INSERT, VK_DELETE);
// The set is built at compile time; this is the object that the header's extern declaration names.
const KeySet ExtendedKeys = ExtendedKeyCodes;

namespace {

BYTE ScanCodeOf(BYTE vk) {
  // Only the low byte is kept, since keybd_event takes the scan code as one byte.
  return static_cast<BYTE>(Keyboard().MapVirtualKeyA(vk, MAPVK_VK_TO_VSC) & 0xFF);
}

DWORD ExtendedFlagOf(BYTE vk) {
  return ExtendedKeys.Contains(vk) ? KEYEVENTF_EXTENDEDKEY : 0;
}

// Flips only bit 0 of the Num Lock entry, in the direction GetKeyState gives.
void ToggleNumLock() {
  KeyboardApi& keyboard = Keyboard();
  // Bit 0 of GetKeyState is the toggle state, so on says whether Num Lock is toggled on for this
  // thread now.
  const bool on = (keyboard.GetKeyState(VK_NUMLOCK) & 1) != 0;
  BYTE table[256];
  // A table that was never read must not become the thread's key state.
  if (keyboard.GetKeyboardState(table) == 0) return;
  if (on) {
    table[VK_NUMLOCK] &= static_cast<BYTE>(~1u);
  } else {
    table[VK_NUMLOCK] |= 1u;
  }
  keyboard.SetKeyboardState(table);
}

// Takes and dispatches the keyboard messages queued for this thread now.
void PumpKeyboardMessages(KeyboardApi& keyboard) {
  MSG message;
  // PM_REMOVE takes each message off the queue, so the loop ends once no message from WM_KEYFIRST
  // to WM_KEYLAST is left.
  while (keyboard.PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) != 0) {
    keyboard.TranslateMessage(&message);
    keyboard.DispatchMessageA(&message);
  }
}

INPUT UnicodeRecord(char16_t unit, DWORD flags) {
  INPUT input;
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = unit;
  input.ki.dwFlags = KEYEVENTF_UNICODE | flags;
  return input;
}

}  // namespace

void ShowKeyError(const char* text) {
  std::fprintf(stderr, "SendKeys: %s\n", text);
  std::fflush(stderr);
  // The stderr line is flushed before the modal box, so it can be seen while the box waits for OK.
  Keyboard().MessageBoxA(nullptr, text, "SendKeys", MB_OK);
}

void SendKeyEvent(BYTE vk, BYTE scan, DWORD flags, bool wait) {
  KeyboardApi& keyboard = Keyboard();
  keyboard.keybd_event(vk, scan, flags, 0);
  if (wait) PumpKeyboardMessages(keyboard);
}

void PressKey(BYTE vk, WORD count, bool release, bool wait) {
  if (vk == VK_NUMLOCK) {
    ToggleNumLock();
    return;
  }
  const BYTE scan = ScanCodeOf(vk);
  // The key-down's extended flag is reused for the key-up, so both events name the same physical
  // key.
  const DWORD down = ExtendedFlagOf(vk);
  for (WORD n = 0; n < count; ++n) {
    SendKeyEvent(vk, scan, down, wait);
    // Without release, all count key-downs go out and the key stays down for a later ReleaseKey.
    if (release) SendKeyEvent(vk, scan, down | KEYEVENTF_KEYUP, wait);
  }
}

void ReleaseKey(BYTE vk, bool wait) {
  SendKeyEvent(vk, ScanCodeOf(vk), ExtendedFlagOf(vk) | KEYEVENTF_KEYUP, wait);
}

void PressKeyScan(WORD keyScan, WORD count, bool release, bool wait) {
  // For example, keyScan 0x0141 gives modifiers 1, which is Shift only, and key 0x41.
  const BYTE modifiers = static_cast<BYTE>(keyScan >> 8);
  const BYTE key = static_cast<BYTE>(keyScan & 0xFF);
  const bool shift = (modifiers & 1) != 0;
  const bool control = (modifiers & 2) != 0;
  const bool alt = (modifiers & 4) != 0;
  if (shift) PressKey(VK_SHIFT, 1, false, wait);
  if (control) PressKey(VK_CONTROL, 1, false, wait);
  if (alt) PressKey(VK_MENU, 1, false, wait);
  // Only the main key takes count and release; each modifier goes down once around all the
  // repeats.
  PressKey(key, count, release, wait);
  // Same order as going down, not reversed.
  if (shift) ReleaseKey(VK_SHIFT, wait);
  if (control) ReleaseKey(VK_CONTROL, wait);
  if (alt) ReleaseKey(VK_MENU, wait);
}

bool SendUnicodeKey(char16_t unit, bool wait) {
  KeyboardApi& keyboard = Keyboard();
  INPUT records[2] = {UnicodeRecord(unit, 0), UnicodeRecord(unit, KEYEVENTF_KEYUP)};
  const UINT taken = keyboard.SendInput(2, records, sizeof(INPUT));
  // SendInput returns how many records it inserted, so 0 means neither reached the input stream.
  if (taken == 0) return false;
  // A key-down taken without its key-up would leave the key down.
  if (taken == 1) keyboard.SendInput(1, &records[1], sizeof(INPUT));
  if (wait) PumpKeyboardMessages(keyboard);
  return true;
}

}  // namespace SendKey32
