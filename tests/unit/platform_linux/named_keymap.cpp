/*
 * Compiles keymaps from layout names with fixed rules and model, and one shared compose table; a
 * failed compile marks the test failed without stopping it and still returns null.
 */
#include "named_keymap.h"

#include <gtest/gtest.h>

namespace platform_linux_test {

KeymapPtr NamedKeymap(const std::string& layout, const std::string& variant) {
  // The environment's XKB_DEFAULT_* must not change what a test compiles.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  const xkb_rule_names names = {"evdev", "pc105", layout.c_str(), variant.c_str(), ""};
  KeymapPtr keymap(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  xkb_context_unref(context);
  EXPECT_NE(keymap, nullptr) << "xkbcommon cannot compile the layout " << layout;
  return keymap;
}

xkb_compose_table* EnglishComposeTable() {
  // A function-local static compiles the table once; every later call returns the same pointer, or
  // the same null.
  static xkb_compose_table* const table = [] {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_compose_table* english =
        xkb_compose_table_new_from_locale(context, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
    xkb_context_unref(context);
    return english;
  }();
  EXPECT_NE(table, nullptr) << "no compose table for en_US.UTF-8";
  return table;
}

}  // namespace platform_linux_test
