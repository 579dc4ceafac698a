// The keyboard layout in use, read from the X server's XKB map for one group:
// which X key each virtual-key code stands for, and which key and shift level
// type a character. Virtual keys follow Windows: letters where the layout puts
// them, digits on the number row, punctuation keys by position, and spare codes
// for the layout's extra keys, so that every character key has a code.
#pragma once

#include <array>

#include "platform/linux/keyboard/fixed_keys.h"
#include "platform/win_types.h"

struct _XDisplay;

namespace platform::linux_backend {

// An X key code (Xlib's KeyCode), without pulling Xlib's macros into every includer.
using KeyCode = unsigned char;

struct KeyChoice {
  KeyCode keycode = 0;
  bool shift = false;
  bool level3 = false;
};

class Keymap {
 public:
  // Reads the map from the server; false if XKB gives none.
  bool Load(_XDisplay* display, int group);

  int Group() const { return group_; }
  // The X key of a virtual key; 0 when the keyboard has none.
  KeyCode KeycodeFor(BYTE vk, bool extended) const;
  // What Num Lock must be for the key to mean its virtual key.
  NumLockNeed NumLockFor(BYTE vk, bool extended) const;
  BYTE VkFor(KeyCode keycode) const { return keycodeVk_[keycode]; }
  BYTE ScanCodeFor(BYTE vk) const { return vkScan_[vk]; }
  // The cheapest key and level that type the code point; keycode 0 if none does.
  KeyChoice ForCodePoint(char32_t codePoint) const;
  // True when the key types a character at the AltGr level (with or without Shift).
  bool TypesAtLevel3(KeyCode keycode, bool shift) const;
  // True when Num Lock changes the key's level.
  bool DependsOnNumLock(KeyCode keycode) const { return numLockKeys_[keycode]; }

  KeyCode ShiftKey() const { return shiftKey_; }
  KeyCode ControlKey() const { return controlKey_; }
  KeyCode AltKey() const { return altKey_; }
  KeyCode Level3Key() const { return level3Key_; }  // 0: the layout has no AltGr
  unsigned NumLockMask() const { return numLockMask_; }

 private:
  // What one key types in the four states Shift and AltGr give (0: nothing).
  struct KeyLevels {
    std::array<char32_t, 4> typed{};  // index: shift + 2 * level3
    bool mainBlock = false;
  };

  int group_ = 0;
  std::array<KeyLevels, 256> levels_{};
  std::array<BYTE, 256> keycodeVk_{};
  std::array<KeyCode, 256> vkKeycode_{};
  std::array<KeyCode, 256> vkKeycodeExtended_{};
  std::array<NumLockNeed, 256> vkNumLock_{};
  std::array<NumLockNeed, 256> vkNumLockExtended_{};
  std::array<BYTE, 256> vkScan_{};
  std::array<bool, 256> numLockKeys_{};
  KeyCode shiftKey_ = 0, controlKey_ = 0, altKey_ = 0, level3Key_ = 0;
  unsigned numLockMask_ = 0;
};

}  // namespace platform::linux_backend
