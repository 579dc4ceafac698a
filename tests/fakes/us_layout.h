// A US keyboard layout, as the Windows keyboard services report it: which key
// and shift state type a character, each key's scan code, and which character
// a key types. The recording keyboard answers from it.
#pragma once

#include "platform/win_types.h"

namespace fakes::us_layout {

// The fakes stand in for the platform's seams and speak its types.
using namespace platform;

// VkKeyScanA: the virtual key in the low byte, 1 (Shift) in the high byte for
// shifted characters; 0xFFFF (-1) for a character no key types. Only the
// printable ASCII characters 0x20 to 0x7E have keys.
SHORT KeyScanOf(char ch);

// MapVirtualKeyA(vk, MAPVK_VK_TO_VSC): the set-1 scan code, 0 when the key has none.
BYTE ScanCodeOf(BYTE vk);

// MapVirtualKeyA(vk, MAPVK_VK_TO_CHAR): the key's unshifted character (letters
// in capitals); 0 when it types none. The layout has no dead keys.
UINT CharacterCodeOf(BYTE vk);

// The character a key types with or without Shift; '\0' when it types none.
// Enter types '\n' and Tab '\t', as an edit field receives them.
char CharacterOf(BYTE vk, bool shift);

}  // namespace fakes::us_layout
