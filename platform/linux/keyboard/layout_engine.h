// The keyboard layout in use, read from an xkbcommon keymap for one layout
// (XKB group): which key each virtual-key code stands for, and which key and
// shift level type a character. Virtual keys follow Windows: letters where the
// layout puts them, digits on the number row, punctuation keys by position,
// and spare codes for the layout's extra keys, so that every character key has
// a code. It is the one answer of the keyboard seam for every output, and
// pure: the keymap may come from the X server, the compositor or a name.
// Characters the layout has only behind a dead key are found, once asked,
// from a compose table: the dead key, then the key that completes it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/linux/keyboard/fixed_keys.h"
#include "platform/linux/keyboard/key_output.h"
#include "platform/win_types.h"

struct xkb_keymap;
struct xkb_compose_table;

namespace platform::linux_backend {

struct KeyChoice {
  XkbKeycode keycode = 0;
  bool shift = false;
  bool level3 = false;
};

// Two keys pressed and released one after the other: a dead key, then the
// key whose keysym the compose table combines with it.
struct DeadKeySequence {
  KeyChoice deadKey;  // keycode 0: no sequence
  KeyChoice baseKey;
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
  // Learns which characters the layout's dead keys type by the table: every
  // dead key followed by every key of the main block, fed through a compose
  // state, so that only what really composes is kept. Once per keymap.
  void LearnDeadKeys(xkb_compose_table* table);
  bool KnowsDeadKeys() const { return knowsDeadKeys_; }
  // The cheapest dead-key sequence that types the code point (fewest
  // modifiers, a Space or letter before a second dead key); none before
  // LearnDeadKeys, nor for a character that a single key types.
  DeadKeySequence ForCodePointByDeadKey(char32_t codePoint) const;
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
    std::array<std::uint32_t, 4> keysym{};
    bool mainBlock = false;
  };

  struct ComposedCharacter {
    char32_t codePoint;
    DeadKeySequence keys;
    int cost;
  };

  // The constructor's steps, in this order. The keymap's keys as one layout
  // types them; the virtual keys handed out so far.
  class KeymapReader;
  using TakenVks = std::array<bool, 256>;
  // The AltGr key and the masks of AltGr and Num Lock.
  void FindModifiers(const KeymapReader& keys);
  // What every key types at each level, and which keys Num Lock moves.
  void ReadLevels(const KeymapReader& keys);
  // The keys with a fixed meaning (Enter, the arrows, the keypad, ...).
  void PlaceFixedKeys(const KeymapReader& keys, TakenVks& taken);
  // A virtual key for every character key: letters, digits, punctuation by
  // position, then spare codes for the rest.
  void AssignCharacterKeys(const KeymapReader& keys, TakenVks& taken);
  // The space bar's and the fixed keys' answers to character look-ups, and
  // the modifier keys the outputs press.
  void CompleteLookups();

  std::uint32_t layout_ = 0;
  // By code point.
  std::vector<ComposedCharacter> composed_;
  bool knowsDeadKeys_ = false;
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
