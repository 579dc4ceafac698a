// The main block of a PC keyboard by XKB key names: the four rows of
// character keys (AE, AD, AC, AB), the key left of 1, the backslash key, the
// extra key beside the left Shift and the space bar. The layout engine types
// characters by these keys (and the keypad's); a character that the layout
// has only on another key (KEY_KPPLUSMINUS's ±, KEY_EURO's €) is not typed by
// a key of the layout.
#pragma once

#include <string_view>

namespace platform::linux_backend {

inline bool IsMainBlock(std::string_view name) {
  if (name.size() == 4 && name[0] == 'A' &&
      (name[1] == 'E' || name[1] == 'D' || name[1] == 'C' || name[1] == 'B')) {
    return true;
  }
  return name == "TLDE" || name == "BKSL" || name == "LSGT" || name == "SPCE";
}

}  // namespace platform::linux_backend
