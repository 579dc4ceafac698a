#include "platform/linux/keyboard/layout_engine.h"

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/keyboard_constants.h"
#include "platform/linux/keyboard/main_block.h"
#include "platform/windows_1252.h"

namespace platform::linux_backend {
namespace {

constexpr SHORT kNoKey = -1;
constexpr unsigned kShiftMask = 1u << 0;
// Where X11 and xkbcommon put Mod2 and Mod5, should a keymap not say.
constexpr unsigned kMod2Mask = 1u << 4;
constexpr unsigned kMod5Mask = 1u << 7;

bool InWindows1252(char32_t c) {
  for (int byte = 0x80; byte < 0xA0; ++byte) {
    if (Windows1252ToUnicode(static_cast<unsigned char>(byte)) == c) return true;
  }
  return false;
}

// The character a keysym types; 0 for none: the controls (Return, Tab), the
// keypad's, whose meaning Num Lock decides, and the legacy keysyms beyond
// Latin-1 of characters that Windows-1252 lacks (what a level is taken to
// type decides where Control+Alt becomes AltGr, as on Windows).
char32_t TypedCharacter(xkb_keysym_t keysym) {
  if (keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_9) return 0;
  const char32_t c = xkb_keysym_to_utf32(keysym);
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  if (keysym < 0x01000000 && c >= 0x100 && !InWindows1252(c)) return 0;
  return c;
}

// Windows' codes for the punctuation keys, by their place on a US keyboard.
struct PositionKey {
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
constexpr const char* kDigitKeys[10] = {"AE10", "AE01", "AE02", "AE03", "AE04",
                                        "AE05", "AE06", "AE07", "AE08", "AE09"};

// Codes handed out to character keys that have none of the above, in this order.
constexpr BYTE kSpareVks[] = {
    0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE2, 0xC1, 0xC2,
    0xE1, 0xE3, 0xE4, 0xE6, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3,
    0xF4, 0xF5, 0x92, 0x93, 0x94, 0x95, 0x96, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F};

struct StateFree {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using StatePtr = std::unique_ptr<xkb_state, StateFree>;

// The modifiers a key sets while it is down (locked: once pressed and let go)
// in the layout: in a keymap of several, the right Alt key may be Alt in the
// first and AltGr in another.
unsigned ModsOfKey(xkb_keymap* keymap, std::uint32_t layout, xkb_keycode_t key, bool locked) {
  StatePtr state(xkb_state_new(keymap));
  if (!state || key == 0) return 0;
  xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, layout);
  xkb_state_update_key(state.get(), key, XKB_KEY_DOWN);
  if (!locked) return xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
  xkb_state_update_key(state.get(), key, XKB_KEY_UP);
  return xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED);
}

}  // namespace

// One layout of a keymap, asked key by key through a state of its own.
class LayoutEngine::KeymapReader {
 public:
  KeymapReader(xkb_keymap* keymap, std::uint32_t layout)
      : keymap_(keymap),
        layout_(layout),
        minKey_(static_cast<int>(xkb_keymap_min_keycode(keymap))),
        maxKey_(std::min<int>(static_cast<int>(xkb_keymap_max_keycode(keymap)), kKeyLimit - 1)),
        state_(xkb_state_new(keymap)) {}

  xkb_keymap* Keymap() const { return keymap_; }
  std::uint32_t Layout() const { return layout_; }
  int MinKey() const { return minKey_; }
  int MaxKey() const { return maxKey_; }

  xkb_keysym_t SymAt(int keycode, unsigned mods) const {
    xkb_state_update_mask(state_.get(), mods, 0, 0, 0, 0, layout_);
    return xkb_state_key_get_one_sym(state_.get(), static_cast<xkb_keycode_t>(keycode));
  }
  xkb_level_index_t LevelAt(int keycode, unsigned mods) const {
    xkb_state_update_mask(state_.get(), mods, 0, 0, 0, 0, layout_);
    const auto key = static_cast<xkb_keycode_t>(keycode);
    return xkb_state_key_get_level(state_.get(), key, xkb_state_key_get_layout(state_.get(), key));
  }
  // 0 when the keymap has no such key below kKeyLimit.
  XkbKeycode KeyNamed(const char* name) const {
    const xkb_keycode_t k = xkb_keymap_key_by_name(keymap_, name);
    return k != XKB_KEYCODE_INVALID && static_cast<int>(k) <= maxKey_ ? k : 0;
  }
  // The first key that has the keysym unshifted; 0 when none has.
  XkbKeycode KeyWithSym(xkb_keysym_t sym) const {
    if (sym == XKB_KEY_NoSymbol) return 0;
    for (int k = minKey_; k <= maxKey_; ++k) {
      if (SymAt(k, 0) == sym) return static_cast<XkbKeycode>(k);
    }
    return 0;
  }

 private:
  xkb_keymap* keymap_;
  std::uint32_t layout_;
  int minKey_;
  int maxKey_;
  StatePtr state_;
};

LayoutEngine::LayoutEngine(xkb_keymap* keymap, std::uint32_t layout) : layout_(layout) {
  const KeymapReader keys(keymap, layout);
  TakenVks taken{};
  FindModifiers(keys);
  ReadLevels(keys);
  PlaceFixedKeys(keys, taken);
  AssignCharacterKeys(keys, taken);
  CompleteLookups();
}

void LayoutEngine::FindModifiers(const KeymapReader& keys) {
  // AltGr: prefer the right Alt key, where users find it.
  const XkbKeycode ralt = keys.KeyNamed("RALT");
  if (ralt != 0 && keys.SymAt(static_cast<int>(ralt), 0) == XKB_KEY_ISO_Level3_Shift) {
    level3Key_ = ralt;
  } else {
    level3Key_ = keys.KeyWithSym(XKB_KEY_ISO_Level3_Shift);
  }
  level3Mask_ = ModsOfKey(keys.Keymap(), keys.Layout(), level3Key_, false);
  if (level3Mask_ == 0) level3Mask_ = kMod5Mask;
  numLockMask_ = ModsOfKey(keys.Keymap(), keys.Layout(), keys.KeyWithSym(XKB_KEY_Num_Lock), true);
  if (numLockMask_ == 0) numLockMask_ = kMod2Mask;
}

void LayoutEngine::ReadLevels(const KeymapReader& keys) {
  for (int k = keys.MinKey(); k <= keys.MaxKey(); ++k) {
    KeyLevels& key = levels_[k];
    const char* name = xkb_keymap_key_get_name(keys.Keymap(), static_cast<xkb_keycode_t>(k));
    key.mainBlock = name != nullptr && IsMainBlock(name);
    for (int i = 0; i < 4; ++i) {
      const bool level3 = (i & 2) != 0;
      if (level3 && level3Key_ == 0) continue;
      const unsigned mods = ((i & 1) ? kShiftMask : 0) | (level3 ? level3Mask_ : 0);
      key.keysym[i] = keys.SymAt(k, mods);
      key.typed[i] = TypedCharacter(key.keysym[i]);
    }
    // A key whose level Num Lock moves: the keypad's.
    for (unsigned shift : {0u, kShiftMask}) {
      if (keys.LevelAt(k, shift) != keys.LevelAt(k, shift | numLockMask_)) numLockKeys_[k] = true;
    }
  }
}

void LayoutEngine::PlaceFixedKeys(const KeymapReader& keys, TakenVks& taken) {
  for (const FixedKey& fixed : FixedKeys()) {
    XkbKeycode code = keys.KeyWithSym(static_cast<xkb_keysym_t>(fixed.keysym));
    if (code == 0) code = keys.KeyNamed(fixed.keyName);
    if (fixed.extended) {
      vkKeycodeExtended_[fixed.vk] = code;
      vkNumLockExtended_[fixed.vk] = fixed.numLock;
    } else {
      vkKeycode_[fixed.vk] = code;
      vkNumLock_[fixed.vk] = fixed.numLock;
      vkScan_[fixed.vk] = fixed.scan;
      taken[fixed.vk] = true;
    }
  }
  taken[0] = true;
}

void LayoutEngine::AssignCharacterKeys(const KeymapReader& keys, TakenVks& taken) {
  auto assign = [&](XkbKeycode keycode, BYTE vk) {
    if (keycodeVk_[keycode] != 0 || taken[vk]) return;
    keycodeVk_[keycode] = vk;
    vkKeycode_[vk] = keycode;
    taken[vk] = true;
    // evdev key codes are the PC scan codes plus 8 on the main block.
    if (keycode >= 9 && keycode - 8 <= 0x58) vkScan_[vk] = static_cast<BYTE>(keycode - 8);
  };
  // Letters where the layout puts them.
  for (int k = keys.MinKey(); k <= keys.MaxKey(); ++k) {
    if (!levels_[k].mainBlock) continue;
    const char32_t c = levels_[k].typed[0];
    if (c >= U'a' && c <= U'z')
      assign(static_cast<XkbKeycode>(k), static_cast<BYTE>('A' + (c - U'a')));
  }
  // Digits on the number row, whatever they type unshifted (on fr, & é " ...).
  for (int d = 0; d < 10; ++d) {
    const XkbKeycode k = keys.KeyNamed(kDigitKeys[d]);
    if (k != 0) assign(k, static_cast<BYTE>('0' + d));
  }
  for (int l = 0; l < 26; ++l) {
    const XkbKeycode k = keys.KeyNamed(kLetterKeys[l]);
    if (k != 0) assign(k, static_cast<BYTE>('A' + l));
  }
  for (const PositionKey& position : kPositionKeys) {
    const XkbKeycode k = keys.KeyNamed(position.keyName);
    if (k != 0 && levels_[k].mainBlock) assign(k, position.vk);
  }
  for (int k = keys.MinKey(); k <= keys.MaxKey(); ++k) {
    if (!levels_[k].mainBlock || keycodeVk_[k] != 0 ||
        static_cast<XkbKeycode>(k) == vkKeycode_[0x20])
      continue;
    bool typesSomething = false;
    for (char32_t c : levels_[k].typed) typesSomething = typesSomething || c != 0;
    if (!typesSomething) continue;
    for (BYTE vk : kSpareVks) {
      if (!taken[vk]) {
        assign(static_cast<XkbKeycode>(k), vk);
        break;
      }
    }
  }
}

void LayoutEngine::CompleteLookups() {
  // The space bar and the fixed keys answer character look-ups too.
  for (const FixedKey& fixed : FixedKeys()) {
    const XkbKeycode k = vkKeycode_[fixed.vk];
    if (!fixed.extended && k != 0 && keycodeVk_[k] == 0) keycodeVk_[k] = fixed.vk;
  }

  shiftKey_ = vkKeycode_[0x10];
  controlKey_ = vkKeycode_[0x11];
  altKey_ = vkKeycode_[0x12];
}

XkbKeycode LayoutEngine::KeycodeFor(BYTE vk, bool extended) const {
  if (extended && vkKeycodeExtended_[vk] != 0) return vkKeycodeExtended_[vk];
  return vkKeycode_[vk];
}

NumLockNeed LayoutEngine::NumLockFor(BYTE vk, bool extended) const {
  if (extended && vkKeycodeExtended_[vk] != 0) return vkNumLockExtended_[vk];
  return vkNumLock_[vk];
}

KeyChoice LayoutEngine::ForCodePoint(char32_t codePoint) const {
  KeyChoice best;
  if (codePoint == 0) return best;
  int bestCost = 1 << 30;
  for (int k = 1; k < kKeyLimit; ++k) {
    if (keycodeVk_[k] == 0) continue;
    const KeyLevels& key = levels_[k];
    for (int i = 0; i < 4; ++i) {
      if (key.typed[i] != codePoint) continue;
      // Fewest modifiers first, then the main block before the keypad.
      const int cost = i * 2 + (key.mainBlock ? 0 : 16);
      if (cost < bestCost) {
        bestCost = cost;
        best.keycode = static_cast<XkbKeycode>(k);
        best.shift = (i & 1) != 0;
        best.level3 = (i & 2) != 0;
      }
    }
  }
  return best;
}

namespace {

struct ComposeStateFree {
  void operator()(xkb_compose_state* state) const { xkb_compose_state_unref(state); }
};

// The one character a completed sequence types; 0 for none or several.
char32_t ComposedCharacterOf(xkb_compose_state* state) {
  char utf8[8];
  const int length = xkb_compose_state_get_utf8(state, utf8, sizeof utf8);
  if (length <= 0 || length >= static_cast<int>(sizeof utf8)) return 0;
  const auto lead = static_cast<unsigned char>(utf8[0]);
  const int units = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (units != length) return 0;
  char32_t c = units == 1 ? lead : lead & (0x7Fu >> units);
  for (int i = 1; i < units; ++i) c = (c << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3Fu);
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  return c;
}

}  // namespace

void LayoutEngine::LearnDeadKeys(xkb_compose_table* table) {
  knowsDeadKeys_ = true;
  composed_.clear();
  if (table == nullptr) return;
  const std::unique_ptr<xkb_compose_state, ComposeStateFree> state(
      xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS));
  if (!state) return;

  // The characters single keys type need no sequence.
  std::vector<char32_t> byKey;
  for (int k = 1; k < kKeyLimit; ++k) {
    if (keycodeVk_[k] == 0) continue;
    for (char32_t c : levels_[k].typed)
      if (c != 0) byKey.push_back(c);
  }
  std::sort(byKey.begin(), byKey.end());

  auto choice = [](int keycode, int level) {
    return KeyChoice{static_cast<XkbKeycode>(keycode), (level & 1) != 0, (level & 2) != 0};
  };
  auto startsSequence = [&](xkb_keysym_t keysym) {
    xkb_compose_state_reset(state.get());
    xkb_compose_state_feed(state.get(), keysym);
    return xkb_compose_state_get_status(state.get()) == XKB_COMPOSE_COMPOSING;
  };
  for (int dead = 1; dead < kKeyLimit; ++dead) {
    if (!levels_[dead].mainBlock) continue;
    for (int deadLevel = 0; deadLevel < 4; ++deadLevel) {
      const xkb_keysym_t deadSym = levels_[dead].keysym[deadLevel];
      if (deadSym == XKB_KEY_NoSymbol || levels_[dead].typed[deadLevel] != 0 ||
          !startsSequence(deadSym))
        continue;
      for (int base = 1; base < kKeyLimit; ++base) {
        if (!levels_[base].mainBlock) continue;
        for (int baseLevel = 0; baseLevel < 4; ++baseLevel) {
          const xkb_keysym_t baseSym = levels_[base].keysym[baseLevel];
          if (baseSym == XKB_KEY_NoSymbol) continue;
          xkb_compose_state_reset(state.get());
          xkb_compose_state_feed(state.get(), deadSym);
          xkb_compose_state_feed(state.get(), baseSym);
          if (xkb_compose_state_get_status(state.get()) != XKB_COMPOSE_COMPOSED) continue;
          const char32_t c = ComposedCharacterOf(state.get());
          if (c == 0 || std::binary_search(byKey.begin(), byKey.end(), c)) continue;
          // Fewest modifiers; a second dead key only where nothing else does.
          const bool baseIsDead = levels_[base].typed[baseLevel] == 0;
          const int cost = 2 * (deadLevel + baseLevel) + (baseIsDead ? 1 : 0);
          composed_.push_back({c, {choice(dead, deadLevel), choice(base, baseLevel)}, cost});
        }
      }
    }
  }
  // Cheapest first within each character, then one entry per character.
  std::stable_sort(composed_.begin(), composed_.end(), [](const auto& a, const auto& b) {
    return a.codePoint != b.codePoint ? a.codePoint < b.codePoint : a.cost < b.cost;
  });
  composed_.erase(
      std::unique(composed_.begin(), composed_.end(),
                  [](const auto& a, const auto& b) { return a.codePoint == b.codePoint; }),
      composed_.end());
}

DeadKeySequence LayoutEngine::ForCodePointByDeadKey(char32_t codePoint) const {
  const auto found = std::lower_bound(
      composed_.begin(), composed_.end(), codePoint,
      [](const ComposedCharacter& entry, char32_t c) { return entry.codePoint < c; });
  if (found == composed_.end() || found->codePoint != codePoint) return {};
  return found->keys;
}

SHORT LayoutEngine::VkKeyScan(unsigned char byte) const {
  // Control characters answer as Windows does: their key, or Control and a letter.
  switch (byte) {
    case 0x08:
      return VK_BACK;
    case 0x09:
      return VK_TAB;
    case 0x0A:
      return 0x0200 | VK_RETURN;
    case 0x0D:
      return VK_RETURN;
    case 0x1B:
      return VK_ESCAPE;
    case 0x7F:
      return 0x0200 | VK_BACK;
    default:
      break;
  }
  if (byte >= 0x01 && byte <= 0x1A) {
    const BYTE letter = static_cast<BYTE>('A' + byte - 1);
    return KeycodeFor(letter, false) != 0 ? static_cast<SHORT>(0x0200 | letter) : kNoKey;
  }
  if (byte < 0x20) return kNoKey;
  const char32_t codePoint = Windows1252ToUnicode(byte);
  if (codePoint == 0) return kNoKey;
  const KeyChoice choice = ForCodePoint(codePoint);
  if (choice.keycode == 0) return kNoKey;
  const BYTE vk = VkFor(choice.keycode);
  if (vk == 0) return kNoKey;
  // AltGr answers as Control+Alt, as it does on Windows.
  return static_cast<SHORT>(vk | (choice.shift ? 0x0100 : 0) | (choice.level3 ? 0x0600 : 0));
}

bool LayoutEngine::TypesAtLevel3(XkbKeycode keycode, bool shift) const {
  if (level3Key_ == 0 || keycode >= kKeyLimit) return false;
  return levels_[keycode].typed[2 + (shift ? 1 : 0)] != 0;
}

}  // namespace platform::linux_backend
