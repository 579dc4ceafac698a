// The keymap the virtual keyboard uploads: every character of the code page
// types, the added ones with one plain key press, and the layout's own keys
// are left as they were.
#include "platform/linux/keyboard/wayland/character_keys.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

#include "platform/linux/keyboard/layout_engine.h"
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

// Whether the layout engine finds a key that types the character: a level
// above Shift only where the keymap has AltGr, no dead key.
bool Typed(xkb_keymap* keymap, char32_t cp) {
  return LayoutEngine(keymap, 0).ForCodePoint(cp).keycode != 0;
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
    // Exactly the characters that no key of the layout types get a key of
    // their own (typed by that key alone, below).
    EXPECT_EQ(keys.keyFor.count(cp) != 0, !Typed(before, cp))
        << "U+" << std::hex << static_cast<unsigned>(cp);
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
