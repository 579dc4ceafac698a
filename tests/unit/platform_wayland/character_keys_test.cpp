// The keymap the virtual keyboard uploads: every character of the code page
// types, the added ones with one plain key press, and the layout's own keys
// are left as they were.
#include "platform/linux/keyboard/wayland/character_keys.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

#include "platform/linux/keyboard/main_block.h"
#include "platform/windows_1252.h"

namespace platform::linux_backend {
namespace {

struct Xkb {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  ~Xkb() { xkb_context_unref(context); }

  std::string KeymapText(const char* layout) const {
    const xkb_rule_names names = {"evdev", "pc105", layout, "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    std::string result = text;
    std::free(text);
    xkb_keymap_unref(keymap);
    return result;
  }
  xkb_keymap* Compile(const std::string& text) const {
    return xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                      XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
};

// Whether some key (of the main block: mainBlockOnly) types the character at
// one of its first four levels.
bool Typed(xkb_keymap* keymap, char32_t cp, bool mainBlockOnly = false) {
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
       ++key) {
    const char* name = xkb_keymap_key_get_name(keymap, key);
    if (mainBlockOnly && (name == nullptr || !IsMainBlock(name))) continue;
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, 0);
    for (xkb_level_index_t level = 0; level < levels && level < 4; ++level) {
      const xkb_keysym_t* syms = nullptr;
      const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms);
      for (int i = 0; i < count; ++i)
        if (xkb_keysym_to_utf32(syms[i]) == cp) return true;
    }
  }
  return false;
}

class CharacterKeysTest : public testing::TestWithParam<const char*> {};

TEST_P(CharacterKeysTest, EveryCodePageCharacterTypesAndAddedKeysNeedNoModifier) {
  Xkb xkb;
  const std::string original = xkb.KeymapText(GetParam());
  const CharacterKeys keys = AddCharacterKeys(original);
  xkb_keymap* before = xkb.Compile(original);
  xkb_keymap* after = xkb.Compile(keys.keymapText);
  ASSERT_NE(after, nullptr);

  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    const char32_t cp = Windows1252ToUnicode(static_cast<unsigned char>(byte));
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) continue;
    EXPECT_TRUE(Typed(after, cp)) << "U+" << std::hex << static_cast<unsigned>(cp);
    // Only characters that the layout's main block lacks get a key of their
    // own: the layout engine types by no other key.
    EXPECT_EQ(keys.keyFor.count(cp) != 0, !Typed(before, cp, true))
        << "U+" << std::hex << static_cast<unsigned>(cp);
  }
  // On us the keymap has ± and € on multimedia keys only (KEY_KPPLUSMINUS,
  // KEY_EURO): they need keys of their own.
  if (std::string(GetParam()) == "us") {
    EXPECT_TRUE(Typed(before, U'\u00B1') && Typed(before, U'\u20AC'));
    EXPECT_EQ(keys.keyFor.count(U'\u00B1'), 1u);
    EXPECT_EQ(keys.keyFor.count(U'\u20AC'), 1u);
  }

  // An added key types its character alone, whatever Shift or Caps Lock say;
  // it had no symbols before.
  xkb_state* state = xkb_state_new(after);
  for (const auto& [cp, key] : keys.keyFor) {
    EXPECT_EQ(xkb_keymap_num_layouts_for_key(before, key), 0u);
    EXPECT_EQ(xkb_state_key_get_utf32(state, key), cp);
  }
  xkb_state_update_mask(state, 0x1 /* Shift */, 0, 0x2 /* Lock */, 0, 0, 0);
  for (const auto& [cp, key] : keys.keyFor) EXPECT_EQ(xkb_state_key_get_utf32(state, key), cp);
  xkb_state_unref(state);

  // The layout's own keys are untouched.
  for (xkb_keycode_t key = xkb_keymap_min_keycode(before); key <= xkb_keymap_max_keycode(before);
       ++key) {
    if (keys.keyFor.empty() || xkb_keymap_num_layouts_for_key(before, key) == 0) continue;
    const xkb_keysym_t* was = nullptr;
    const xkb_keysym_t* is = nullptr;
    const int wasCount = xkb_keymap_key_get_syms_by_level(before, key, 0, 0, &was);
    ASSERT_EQ(xkb_keymap_key_get_syms_by_level(after, key, 0, 0, &is), wasCount);
    for (int i = 0; i < wasCount; ++i) EXPECT_EQ(is[i], was[i]) << "key " << key;
  }
  xkb_keymap_unref(before);
  xkb_keymap_unref(after);
}

// ru has no Latin letters: the most characters to add.
INSTANTIATE_TEST_SUITE_P(Layouts, CharacterKeysTest, testing::Values("us", "de", "fr", "ru"));

TEST(CharacterKeys, TextThatDoesNotCompileIsUploadedAsItIs) {
  const CharacterKeys keys = AddCharacterKeys("xkb_keymap { nonsense");
  EXPECT_EQ(keys.keymapText, "xkb_keymap { nonsense");
  EXPECT_TRUE(keys.keyFor.empty());
}

}  // namespace
}  // namespace platform::linux_backend
