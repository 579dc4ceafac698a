// The keys whose virtual-key code does not depend on the layout: named keys,
// modifiers, the keypad. Each is found in the live keymap by its keysym, else
// by its XKB key name, and carries the scan code Windows gives it.
#pragma once

#include <span>

#include "platform/win_types.h"

namespace platform::linux_backend {

enum class NumLockNeed { Any, On, Off };

struct FixedKey {
  BYTE vk;
  bool extended;         // the variant sent with KEYEVENTF_EXTENDEDKEY
  unsigned long keysym;  // 0: found by name only
  const char* keyName;   // XKB key name, used when no key has the keysym
  BYTE scan;             // Windows' set-1 scan code, without the extended prefix
  NumLockNeed numLock;   // keypad keys type what the virtual key means only in this state
};

std::span<const FixedKey> FixedKeys();

}  // namespace platform::linux_backend
