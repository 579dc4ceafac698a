// The keyboard layout in use, read from an xkbcommon keymap for one layout
// (XKB group): which key each virtual-key code stands for, and which key and
// shift level type a character. Virtual keys follow Windows: letters where the
// layout puts them, digits on the number row, punctuation keys by position,
// and spare codes for the layout's extra keys, so that every character key has
// a code. It is the one answer of the keyboard seam for every output, and
// pure: the keymap may come from the X server, the compositor or a name.
#pragma once

#include <array>
#include <cstdint>

#include "platform/linux/keyboard/fixed_keys.h"
#include "platform/linux/keyboard/key_output.h"
#include "platform/win_types.h"

struct xkb_keymap;

namespace platform::linux_backend {

struct KeyChoice {
  XkbKeycode keycode = 0;
  bool shift = false;
  bool level3 = false;
};

class LayoutEngine {
 public:
  // Only keys below this code are used: X11 numbers no more, and every key a
  // keyboard types characters with lies below it.
  static constexpr int kKeyLimit = 256;

  LayoutEngine() = default;
  // Builds the tables for one layout of the keymap; the keymap is not kept.
  LayoutEngine(xkb_keymap* keymap, std::uint32_t layout);

  std::uint32_t Layout() const { return layout_; }
  // The key of a virtual key; 0 when the keyboard has none.
  XkbKeycode KeycodeFor(BYTE vk, bool extended) const;
  // What Num Lock must be for the key to mean its virtual key.
  NumLockNeed NumLockFor(BYTE vk, bool extended) const;
  BYTE VkFor(XkbKeycode keycode) const { return keycode < kKeyLimit ? keycodeVk_[keycode] : 0; }
  BYTE ScanCodeFor(BYTE vk) const { return vkScan_[vk]; }
  // The cheapest key and level that type the code point; keycode 0 if none
  // does. A dead key types no character and is never chosen.
  KeyChoice ForCodePoint(char32_t codePoint) const;
  // VkKeyScanA's answer for a Windows-1252 byte: the virtual key in the low
  // byte, Shift (0x100) and Control+Alt for AltGr (0x600) above; -1 for none.
  SHORT VkKeyScan(unsigned char byte) const;
  // True when the key types a character at the AltGr level (with or without Shift).
  bool TypesAtLevel3(XkbKeycode keycode, bool shift) const;
  // True when Num Lock changes the key's level.
  bool DependsOnNumLock(XkbKeycode keycode) const {
    return keycode < kKeyLimit && numLockKeys_[keycode];
  }

  XkbKeycode ShiftKey() const { return shiftKey_; }
  XkbKeycode ControlKey() const { return controlKey_; }
  XkbKeycode AltKey() const { return altKey_; }
  XkbKeycode Level3Key() const { return level3Key_; }  // 0: the layout has no AltGr
  // The real modifier mask (X11's numbering) that Num Lock sets.
  unsigned NumLockMask() const { return numLockMask_; }

 private:
  // What one key types in the four states Shift and AltGr give (0: nothing).
  struct KeyLevels {
    std::array<char32_t, 4> typed{};  // index: shift + 2 * level3
    bool mainBlock = false;
  };

  std::uint32_t layout_ = 0;
  std::array<KeyLevels, kKeyLimit> levels_{};
  std::array<BYTE, kKeyLimit> keycodeVk_{};
  std::array<XkbKeycode, 256> vkKeycode_{};
  std::array<XkbKeycode, 256> vkKeycodeExtended_{};
  std::array<NumLockNeed, 256> vkNumLock_{};
  std::array<NumLockNeed, 256> vkNumLockExtended_{};
  std::array<BYTE, 256> vkScan_{};
  std::array<bool, kKeyLimit> numLockKeys_{};
  XkbKeycode shiftKey_ = 0, controlKey_ = 0, altKey_ = 0, level3Key_ = 0;
  unsigned numLockMask_ = 0;
  unsigned level3Mask_ = 0;
};

}  // namespace platform::linux_backend
