// The keyboard primitives of SendKey32: one synthesized key event, presses and
// releases of a virtual key, a key with the modifiers of a key-scan result, and
// the message box in which key strings report bad input. Everything reaches the
// platform through platform::Keyboard().
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace SendKey32 {

using platform::BYTE;
using platform::DWORD;
using platform::WORD;

// A set of virtual-key codes, one bit per code.
class KeySet {
 public:
  template <typename... Codes>
  constexpr explicit KeySet(Codes... codes) {
    (Add(static_cast<BYTE>(codes)), ...);
  }
  constexpr bool Contains(BYTE vk) const { return (bits_[vk >> 6] >> (vk & 63)) & 1u; }

 private:
  constexpr void Add(BYTE vk) { bits_[vk >> 6] |= std::uint64_t{1} << (vk & 63); }
  std::uint64_t bits_[4] = {};
};

// The navigation block: these keys share their scan codes with the numeric
// keypad and are told apart from it only by the extended-key flag.
extern const KeySet ExtendedKeys;

// A modal box with the caption "SendKeys", one OK button, no icon, no owner;
// the text also goes to stderr as one line.
void ShowKeyError(const char* text);

// One keyboard event; with wait set, then takes and dispatches the keyboard
// messages (0x100 to 0x108) queued for this thread at that moment.
void SendKeyEvent(BYTE vk, BYTE scan, DWORD flags, bool wait);

// Presses vk count times, each press followed by its release when release is
// set. Num Lock sends no event: its toggle in this thread's key-state table
// is flipped once instead, whatever count, release and wait are.
void PressKey(BYTE vk, WORD count, bool release, bool wait);

// The key-up event of vk.
void ReleaseKey(BYTE vk, bool wait);

// The modifiers of keyScan's high byte (1 Shift, 2 Control, 4 Alt) go down,
// its low byte is pressed with PressKey, the modifiers go up again, each in
// the order Shift, Control, Alt.
void PressKeyScan(WORD keyScan, WORD count, bool release, bool wait);

// Types one UTF-16 unit through the platform's Unicode character input
// (SendInput with KEYEVENTF_UNICODE, a key-down record and its key-up record),
// whatever keys the layout has; with wait set, then pumps as SendKeyEvent
// does. False when the platform took neither record: nothing was typed.
bool SendUnicodeKey(char16_t unit, bool wait);

}  // namespace SendKey32
