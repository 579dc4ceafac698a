/*
 * Reads the X server's XKB map for one group into per-key tables and a two-way mapping between X
 * keycodes and Windows-style virtual-key codes. Load fetches the map and names, resolves the AltGr
 * and Num Lock modifiers, and records what each key types under Shift and AltGr. It then binds
 * virtual keys in priority order: fixed keys, letters by what the layout types, number-row digits,
 * letters by US position, punctuation by position, then spare codes. Every other method only reads
 * the arrays Load filled, so Load must succeed first; it resets all earlier state.
 */
#include "platform/linux/keyboard/keymap.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <cstring>
#include <string_view>

#include "platform/linux/x11/windows_1252.h"

namespace platform::linux_backend {
namespace {

// Windows' codes for the punctuation keys, by their place on a US keyboard.
struct PositionKey {
  // An XKB key name such as "AC10"; BKSL and AC12 share a code, and only the first of them to be
  // assigned gets it.
  const char* keyName;
  BYTE vk;
};
constexpr PositionKey kPositionKeys[] = {
    {"TLDE", 0xC0}, {"AE11", 0xBD}, {"AE12", 0xBB}, {"AD11", 0xDB}, {"AD12", 0xDD},
    {"BKSL", 0xDC}, {"AC12", 0xDC}, {"AC10", 0xBA}, {"AC11", 0xDE}, {"AB08", 0xBC},
    {"AB09", 0xBE}, {"AB10", 0xBF}, {"LSGT", 0xE2}, {"AB11", 0xC1},
};
// Where a US keyboard has each letter; for layouts without Latin letters.
constexpr const char* kLetterKeys[26] = {"AC01", "AB05", "AB03", "AC03", "AD03", "AC04", "AC05",
                                         "AC06", "AD08", "AC07", "AC08", "AC09", "AB07", "AB06",
                                         "AD09", "AD10", "AD01", "AD04", "AC02", "AD05", "AD07",
                                         "AB04", "AD02", "AB02", "AD06", "AB01"};
// Indexed by digit, so '0' sits after '9' at AE10.
constexpr const char* kDigitKeys[10] = {"AE10", "AE01", "AE02", "AE03", "AE04",
                                        "AE05", "AE06", "AE07", "AE08", "AE09"};

// Codes handed out to character keys that have none of the above, in this order.
constexpr BYTE kSpareVks[] = {
    0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE2, 0xC1, 0xC2,
    0xE1, 0xE3, 0xE4, 0xE6, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3,
    0xF4, 0xF5, 0x92, 0x93, 0x94, 0x95, 0x96, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F};

std::string_view KeyName(const XkbDescRec* xkb, int keycode) {
  const char* name = xkb->names->keys[keycode].name;
  // XKB key names fill a fixed array with no terminator required, so the length is bounded.
  return std::string_view(name, strnlen(name, XkbKeyNameLength));
}

// Any four-character name "A" plus a row letter E, D, C or B, or one of four named keys; for
// example "AC01" is main block and "KP1" is not.
bool IsMainBlock(std::string_view name) {
  if (name.size() == 4 && name[0] == 'A' &&
      (name[1] == 'E' || name[1] == 'D' || name[1] == 'C' || name[1] == 'B')) {
    return true;
  }
  return name == "TLDE" || name == "BKSL" || name == "LSGT" || name == "SPCE";
}

// Resolves a group past the key's range the way XKB does: redirect (to 0 if the target is out of
// range too), clamp to the last group, or wrap. Example: 2 groups, group 3, wrap gives 1. Returns
// -1 for a key without groups.
int EffectiveGroup(const XkbDescRec* xkb, int keycode, int group) {
  const int groups = XkbKeyNumGroups(xkb, keycode);
  if (groups <= 0) return -1;
  if (group < groups) return group;
  const unsigned char info = XkbKeyGroupInfo(xkb, keycode);
  switch (XkbOutOfRangeGroupAction(info)) {
    case XkbRedirectIntoRange: {
      const int redirected = XkbOutOfRangeGroupNumber(info);
      return redirected < groups ? redirected : 0;
    }
    case XkbClampIntoRange:
      return groups - 1;
    default:
      return group % groups;
  }
}

int LevelFor(const XkbKeyTypeRec* type, unsigned state) {
  // Only modifiers the type cares about count; e.g. Shift|Mod2 on a type using Shift alone matches
  // the Shift entry. No exact match gives level 0.
  const unsigned mods = state & type->mods.mask;
  for (int i = 0; i < type->map_count; ++i) {
    const XkbKTMapEntryRec& entry = type->map[i];
    if (entry.active && entry.mods.mask == mods) return entry.level;
  }
  return 0;
}

KeySym SymAt(XkbDescRec* xkb, int keycode, int group, unsigned state) {
  const int g = EffectiveGroup(xkb, keycode, group);
  if (g < 0) return NoSymbol;
  const XkbKeyTypeRec* type = XkbKeyKeyType(xkb, keycode, g);
  const int level = LevelFor(type, state);
  if (level >= type->num_levels) return NoSymbol;
  return XkbKeySymEntry(xkb, keycode, level, g);
}

// Finds the virtual modifier by its atom name and returns the real modifiers it maps to; the
// fallback applies when it is absent or maps to none.
unsigned VirtualModMask(Display* display, XkbDescRec* xkb, const char* name, unsigned fallback) {
  for (int i = 0; i < XkbNumVirtualMods; ++i) {
    const Atom atom = xkb->names->vmods[i];
    if (atom == None) continue;
    char* atomName = XGetAtomName(display, atom);
    const bool match = atomName != nullptr && std::strcmp(atomName, name) == 0;
    if (atomName != nullptr) XFree(atomName);
    if (!match) continue;
    unsigned mask = 0;
    if (XkbVirtualModsToReal(xkb, 1u << i, &mask) && mask != 0) return mask;
  }
  return fallback;
}

}  // namespace

bool Keymap::Load(_XDisplay* display, int group) {
  XkbDescRec* xkb = XkbGetMap(display,
                              XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask |
                                  XkbVirtualModsMask | XkbVirtualModMapMask,
                              XkbUseCoreKbd);
  if (xkb == nullptr) return false;
  // Key names, aliases and virtual-modifier names are needed by KeyName and VirtualModMask; the
  // map is freed if they cannot be read.
  if (XkbGetNames(display, XkbKeyNamesMask | XkbKeyAliasesMask | XkbVirtualModNamesMask, xkb) !=
      Success) {
    XkbFreeKeyboard(xkb, 0, True);
    return false;
  }
  *this = Keymap();
  group_ = group;

  const unsigned level3Mask = VirtualModMask(display, xkb, "LevelThree", Mod5Mask);
  numLockMask_ = VirtualModMask(display, xkb, "NumLock", Mod2Mask);

  const int minKey = xkb->min_key_code;
  const int maxKey = xkb->max_key_code;
  // Tries real key names first, then aliases resolved to their real name; 0 means no such key.
  auto keyNamed = [&](std::string_view name) -> KeyCode {
    for (int k = minKey; k <= maxKey; ++k) {
      if (KeyName(xkb, k) == name) return static_cast<KeyCode>(k);
    }
    for (int i = 0; i < xkb->names->num_key_aliases; ++i) {
      const XkbKeyAliasRec& alias = xkb->names->key_aliases[i];
      if (std::string_view(alias.alias, strnlen(alias.alias, XkbKeyNameLength)) == name) {
        const std::string_view real(alias.real, strnlen(alias.real, XkbKeyNameLength));
        for (int k = minKey; k <= maxKey; ++k) {
          if (KeyName(xkb, k) == real) return static_cast<KeyCode>(k);
        }
      }
    }
    return 0;
  };
  // Searches at state 0 only, returning the lowest keycode whose unshifted symbol is sym.
  auto keyWithSym = [&](KeySym sym) -> KeyCode {
    if (sym == NoSymbol) return 0;
    for (int k = minKey; k <= maxKey; ++k) {
      if (SymAt(xkb, k, group, 0) == sym) return static_cast<KeyCode>(k);
    }
    return 0;
  };

  // AltGr: prefer the right Alt key, where users find it.
  const KeyCode ralt = keyNamed("RALT");
  if (ralt != 0 && SymAt(xkb, ralt, group, 0) == XK_ISO_Level3_Shift) {
    level3Key_ = ralt;
  } else {
    level3Key_ = keyWithSym(XK_ISO_Level3_Shift);
  }

  std::array<bool, 256> vkTaken{};
  for (int k = minKey; k <= maxKey; ++k) {
    KeyLevels& key = levels_[k];
    key.mainBlock = IsMainBlock(KeyName(xkb, k));
    // Index bit 0 is Shift and bit 1 AltGr; without an AltGr key the AltGr slots stay 0, so
    // ForCodePoint and TypesAtLevel3 never pick them.
    for (int i = 0; i < 4; ++i) {
      const bool level3 = (i & 2) != 0;
      if (level3 && level3Key_ == 0) continue;
      const unsigned state = ((i & 1) ? ShiftMask : 0) | (level3 ? level3Mask : 0);
      key.typed[i] = KeysymToUnicode(SymAt(xkb, k, group, state));
    }
    const int g = EffectiveGroup(xkb, k, group);
    // A key depends on Num Lock when its key type considers the Num Lock modifier.
    if (g >= 0 && (XkbKeyKeyType(xkb, k, g)->mods.mask & numLockMask_) != 0) {
      numLockKeys_[k] = true;
    }
  }

  // Non-extended fixed codes are reserved in vkTaken even when no key was found, so no character
  // key can take them; extended entries go to their own tables.
  for (const FixedKey& fixed : FixedKeys()) {
    KeyCode code = keyWithSym(fixed.keysym);
    if (code == 0) code = keyNamed(fixed.keyName);
    if (fixed.extended) {
      vkKeycodeExtended_[fixed.vk] = code;
      vkNumLockExtended_[fixed.vk] = fixed.numLock;
    } else {
      vkKeycode_[fixed.vk] = code;
      vkNumLock_[fixed.vk] = fixed.numLock;
      vkScan_[fixed.vk] = fixed.scan;
      vkTaken[fixed.vk] = true;
    }
  }
  // Code 0 is reserved because 0 in keycodeVk_ means "none".
  vkTaken[0] = true;

  // One code per key and one key per code, first caller wins: the order of the passes below sets
  // the priority.
  auto assign = [&](int keycode, BYTE vk) {
    if (keycodeVk_[keycode] != 0 || vkTaken[vk]) return;
    keycodeVk_[keycode] = vk;
    vkKeycode_[vk] = static_cast<KeyCode>(keycode);
    vkTaken[vk] = true;
    // evdev key codes are the PC scan codes plus 8 on the main block.
    if (keycode - 8 >= 1 && keycode - 8 <= 0x58) vkScan_[vk] = static_cast<BYTE>(keycode - 8);
  };
  // Letters where the layout puts them.
  for (int k = minKey; k <= maxKey; ++k) {
    // On fr, key AD01 types 'a' and gets code 'A' here; the positional pass later finds 'A' taken
    // and skips it.
    if (!levels_[k].mainBlock) continue;
    const char32_t c = levels_[k].typed[0];
    if (c >= U'a' && c <= U'z') assign(k, static_cast<BYTE>('A' + (c - U'a')));
  }
  // Digits on the number row, whatever they type unshifted (on fr, & é " ...).
  for (int d = 0; d < 10; ++d) {
    const KeyCode k = keyNamed(kDigitKeys[d]);
    if (k != 0) assign(k, static_cast<BYTE>('0' + d));
  }
  // Gives letter codes only where the layout lacks the letter, e.g. layouts without Latin letters.
  for (int l = 0; l < 26; ++l) {
    const KeyCode k = keyNamed(kLetterKeys[l]);
    if (k != 0) assign(k, static_cast<BYTE>('A' + l));
  }
  for (const PositionKey& position : kPositionKeys) {
    const KeyCode k = keyNamed(position.keyName);
    if (k != 0 && levels_[k].mainBlock) assign(k, position.vk);
  }
  for (int k = minKey; k <= maxKey; ++k) {
    // Also skips the key the fixed table bound to code 0x20.
    if (!levels_[k].mainBlock || keycodeVk_[k] != 0 || k == vkKeycode_[0x20]) continue;
    bool typesSomething = false;
    for (char32_t c : levels_[k].typed) typesSomething = typesSomething || c != 0;
    // A key that types nothing in all four states gets no spare code.
    if (!typesSomething) continue;
    for (BYTE vk : kSpareVks) {
      if (!vkTaken[vk]) {
        assign(k, vk);
        break;
      }
    }
  }
  // The space bar and the fixed keys answer character look-ups too.
  for (const FixedKey& fixed : FixedKeys()) {
    const KeyCode k = vkKeycode_[fixed.vk];
    if (!fixed.extended && k != 0 && keycodeVk_[k] == 0) keycodeVk_[k] = fixed.vk;
  }

  // Taken from the fixed table; 0 when the keyboard has no such key.
  shiftKey_ = vkKeycode_[0x10];
  controlKey_ = vkKeycode_[0x11];
  altKey_ = vkKeycode_[0x12];

  XkbFreeKeyboard(xkb, 0, True);
  return true;
}

KeyCode Keymap::KeycodeFor(BYTE vk, bool extended) const {
  // An extended request falls back to the plain key when there is no extended one.
  if (extended && vkKeycodeExtended_[vk] != 0) return vkKeycodeExtended_[vk];
  return vkKeycode_[vk];
}

NumLockNeed Keymap::NumLockFor(BYTE vk, bool extended) const {
  // Follows the same fallback as KeycodeFor, so the need matches the key returned.
  if (extended && vkKeycodeExtended_[vk] != 0) return vkNumLockExtended_[vk];
  return vkNumLock_[vk];
}

KeyChoice Keymap::ForCodePoint(char32_t codePoint) const {
  KeyChoice best;
  int bestCost = 1 << 30;
  for (int k = 1; k < 256; ++k) {
    if (keycodeVk_[k] == 0) continue;
    const KeyLevels& key = levels_[k];
    for (int i = 0; i < 4; ++i) {
      if (key.typed[i] != codePoint || codePoint == 0) continue;
      // Fewest modifiers first, then the main block before the keypad.
      const int cost = i * 2 + (key.mainBlock ? 0 : 16);
      if (cost < bestCost) {
        bestCost = cost;
        best.keycode = static_cast<KeyCode>(k);
        best.shift = (i & 1) != 0;
        best.level3 = (i & 2) != 0;
      }
    }
  }
  return best;
}

bool Keymap::TypesAtLevel3(KeyCode keycode, bool shift) const {
  if (level3Key_ == 0) return false;
  return levels_[keycode].typed[2 + (shift ? 1 : 0)] != 0;
}

}  // namespace platform::linux_backend
