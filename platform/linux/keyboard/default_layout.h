// The system's default keyboard layout, for an output that must choose its
// own keymap: $XKB_DEFAULT_LAYOUT (with $XKB_DEFAULT_VARIANT), then the
// console's and installer's /etc/default/keyboard, then us.
#pragma once

#include <string>

namespace platform::linux_backend {

struct DefaultLayout {
  std::string layout;
  std::string variant;
  std::string from;  // for the start-up line: where it was found
};

// From the environment's two values (nullptr: unset) and the text of
// /etc/default/keyboard (empty: none); the first layout of a list.
DefaultLayout DefaultLayoutFrom(const char* environmentLayout, const char* environmentVariant,
                                const std::string& keyboardFile);
DefaultLayout SystemDefaultLayout();

}  // namespace platform::linux_backend
