// The --before and --after key strings as the keyboard layout in use can
// type them. They are checked at start; a layout that changes while the
// program runs may lack a key of theirs. On the first reading after a change
// of layout they are checked again: what the new layout cannot type is named
// once on standard error and left out, so that no reading opens a box for it.
#pragma once

#include <string>

#include "app/options.h"

namespace ZYMUSB {

struct KeyStrings {
  std::string before;
  std::string after;
};

// For the hand-off of each reading, on the main thread.
const KeyStrings& KeyStringsForLayout(const Options& options);

}  // namespace ZYMUSB
