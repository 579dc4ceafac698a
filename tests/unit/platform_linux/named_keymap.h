// Keymaps that xkbcommon compiles from layout names, as the keyboard tests
// use them: rules evdev, model pc105, as an X server or a compositor sets them.
#pragma once

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

namespace platform_linux_test {

struct KeymapFree {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapFree>;

// Fails the test (and returns nullptr) when xkbcommon knows no such layout.
KeymapPtr NamedKeymap(const std::string& layout, const std::string& variant = "");

// en_US.UTF-8's compose table, whatever the locale the tests run in: the
// table the keyboard types dead keys by, and a receiving client reads them by.
xkb_compose_table* EnglishComposeTable();

}  // namespace platform_linux_test
