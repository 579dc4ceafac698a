// The compositor's keymap for an output that types by it but cannot read it
// itself: a wl_keyboard of the seat on a connection of its own, which the
// compositor sends every new keymap to. A seat without a keyboard gains one
// when a device joins it, the output's own included, and sends its keymap then.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/linux/keyboard/key_receiver.h"

namespace platform::linux_backend {

class CompositorKeymapWatch : public KeyReceiver {
 public:
  // Waits up to timeout for the first keymap; nullptr when none came.
  virtual KeymapPtr WaitForKeymap(std::chrono::milliseconds timeout, std::uint32_t* layout) = 0;
};

// Connects to the compositor of $WAYLAND_DISPLAY; nullptr with *error.
std::shared_ptr<CompositorKeymapWatch> WatchCompositorKeymap(std::string* error);

}  // namespace platform::linux_backend
