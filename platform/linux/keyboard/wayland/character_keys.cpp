#include "platform/linux/keyboard/wayland/character_keys.h"

#include <xkbcommon/xkbcommon.h>

#include <set>
#include <vector>

#include "platform/linux/keyboard/keymaps.h"
#include "platform/linux/keyboard/main_block.h"
#include "platform/windows_1252.h"

namespace platform::linux_backend {
namespace {

// The layout engine reaches a key's first four levels (plain, Shift, AltGr,
// Shift+AltGr); a character only found higher up counts as missing.
constexpr xkb_level_index_t kReachableLevels = 4;

// Key codes of the keys added beyond the layout's own: the virtual keyboard
// follows the keys it holds in a table of this size.
constexpr xkb_keycode_t kLastKeycode = kMaxVirtualKeycode;

bool InsertIntoSection(std::string* text, const char* section, const std::string& lines) {
  const std::size_t start = text->find(section);
  const std::size_t open = start == std::string::npos ? start : text->find('{', start);
  if (open == std::string::npos) return false;
  text->insert(open + 1, "\n" + lines);
  return true;
}

// What the layout's own keys type: those of the main block, by which the
// layout engine types characters. One found only on another key (± on
// KEY_KPPLUSMINUS, € on KEY_EURO) gets a key of its own like a missing one.
std::set<char32_t> TypedCharacters(xkb_keymap* keymap) {
  std::set<char32_t> typed;
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
    const char* name = xkb_keymap_key_get_name(keymap, key);
    if (name == nullptr || !IsMainBlock(name)) continue;
    if (xkb_keymap_num_layouts_for_key(keymap, key) == 0) continue;
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, 0);
    for (xkb_level_index_t level = 0; level < levels && level < kReachableLevels; ++level) {
      const xkb_keysym_t* syms = nullptr;
      const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms);
      for (int i = 0; i < count; ++i) {
        const char32_t cp = xkb_keysym_to_utf32(syms[i]);
        if (cp != 0) typed.insert(cp);
      }
    }
  }
  return typed;
}

// Keys that have a name but no symbols, lowest first: X clients (XWayland)
// see only key codes up to 255.
std::vector<xkb_keycode_t> EmptyKeys(xkb_keymap* keymap) {
  std::vector<xkb_keycode_t> empty;
  const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
    if (xkb_keymap_key_get_name(keymap, key) != nullptr &&
        xkb_keymap_num_layouts_for_key(keymap, key) == 0)
      empty.push_back(key);
  }
  return empty;
}

// Every character of the code page that a key can type: the printable ASCII
// range and the upper half, unassigned bytes and controls left out.
std::vector<char32_t> CodePageCharacters() {
  std::vector<char32_t> characters;
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    const char32_t cp = Windows1252ToUnicode(static_cast<unsigned char>(byte));
    if (cp >= 0x20 && cp != 0x7F && (cp < 0x80 || cp > 0x9F)) characters.push_back(cp);
  }
  return characters;
}

}  // namespace

CharacterKeys AddCharacterKeys(const std::string& keymapText) {
  CharacterKeys result{keymapText, {}};
  KeymapPtr keymap = KeymapFromText(keymapText);
  if (!keymap) return result;

  const std::set<char32_t> typed = TypedCharacters(keymap.get());
  const std::vector<xkb_keycode_t> empty = EmptyKeys(keymap.get());
  std::string symbols;
  std::string names;  // keys beyond the layout's last one, when no empty key is left
  xkb_keycode_t last = xkb_keymap_max_keycode(keymap.get());
  std::map<char32_t, XkbKeycode> keyFor;
  std::size_t next = 0;
  for (char32_t cp : CodePageCharacters()) {
    if (typed.count(cp) != 0) continue;
    if (last >= kLastKeycode && next == empty.size()) break;
    char sym[64];
    if (xkb_keysym_get_name(xkb_utf32_to_keysym(cp), sym, sizeof sym) <= 0) continue;
    std::string name;
    xkb_keycode_t key = 0;
    if (next < empty.size()) {
      key = empty[next++];
      name = xkb_keymap_key_get_name(keymap.get(), key);
    } else {
      key = ++last;
      name = "ZY" + std::to_string(key);
      names += "    <" + name + "> = " + std::to_string(key) + ";\n";
    }
    // ALPHABETIC consumes Shift and Caps Lock, which would otherwise turn
    // an added à into À: the key types its one character in every state.
    symbols += "    key <" + name + "> { type = \"ALPHABETIC\", [ " + sym + ", " + sym + " ] };\n";
    keyFor[cp] = key;
  }
  if (keyFor.empty()) return result;

  // The keys go at the start of their sections, where they cannot clash with
  // the layout's: each had no symbols, or did not exist.
  std::string extended = keymapText;
  if (!InsertIntoSection(&extended, "xkb_symbols", symbols)) return result;
  if (!names.empty()) {
    const std::size_t section = extended.find("xkb_keycodes");
    const std::size_t maximum = extended.find("maximum", section);
    const std::size_t end = extended.find(';', maximum);
    if (section == std::string::npos || maximum == std::string::npos || end == std::string::npos)
      return result;
    extended.replace(maximum, end - maximum, "maximum = " + std::to_string(last));
    if (!InsertIntoSection(&extended, "xkb_keycodes", names)) return result;
  }
  if (!KeymapFromText(extended)) return result;
  result.keymapText = std::move(extended);
  result.keyFor = std::move(keyFor);
  return result;
}

}  // namespace platform::linux_backend
