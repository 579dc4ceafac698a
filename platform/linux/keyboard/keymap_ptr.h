// An owned reference to an xkbcommon keymap.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace platform::linux_backend {

struct KeymapUnref {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapUnref>;

}  // namespace platform::linux_backend
