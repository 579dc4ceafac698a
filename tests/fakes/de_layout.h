// A German (QWERTZ) keyboard layout, as the Windows keyboard services report
// it: Y and Z swapped, the umlauts and ß on keys of their own, the AltGr
// characters (@ € { [ ] } \ ~ | ² ³ µ) on Control+Alt, and the dead keys ^, ´
// and ` that wait for the next key. Characters are Windows-1252 bytes.
#pragma once

#include "platform/win_types.h"

namespace fakes::de_layout {

// The fakes stand in for the platform's seams and speak its types.
using namespace platform;

// VkKeyScanA: the virtual key in the low byte; 1 (Shift) or 6 (Control+Alt,
// that is AltGr) in the high byte; 0xFFFF (-1) for a character no key types.
// A dead key's accent is reported like any other character.
SHORT KeyScanOf(char ch);

// MapVirtualKeyA(vk, MAPVK_VK_TO_VSC).
BYTE ScanCodeOf(BYTE vk);

// MapVirtualKeyA(vk, MAPVK_VK_TO_CHAR): the key's unshifted character (letters
// in capitals), bit 31 set for a dead key; 0 when it types none.
UINT CharacterCodeOf(BYTE vk);

// The character a key types with Shift or with AltGr (Control+Alt); '\0' when
// it types none, and for a dead key, which types nothing by itself.
char CharacterOf(BYTE vk, bool shift, bool altGr);

bool IsDeadKey(BYTE vk);

}  // namespace fakes::de_layout
