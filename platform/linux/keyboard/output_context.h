// What the table's probes and opens share, and what an open is given and
// may give back.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/keyboard/key_receiver.h"
#include "platform/linux/keyboard/keymap_ptr.h"
#include "platform/linux/keyboard/wayland/wayland_keyboard.h"

namespace platform::linux_backend {

// Where the keymap an output types by comes from (unless --layout names one).
enum class KeymapSource {
  XServer,     // the X server's, followed while running
  Compositor,  // the Wayland compositor's (the X server's without Wayland), followed
  Own,         // the output uploads its own: the compositor's if it sends one, else
               // the system's default layout
  Output,      // the compositor's, as the output's own receiver reports it with the
               // layout in use, set by the open (KWin tells the layout in use to
               // no unfocused client, only over D-Bus)
};

// What the probes and opens share: the connection to the compositor, made
// when first asked for, and what the open is given and may give back.
class OutputContext {
 public:
  // The compositor named by $WAYLAND_DISPLAY; nullptr when none answers.
  WaylandSession* Wayland();
  // Hands the connection over to an output that keeps it.
  WaylandSessionPtr TakeWayland();
  const std::string& WaylandError() const { return waylandError_; }

  // The keymap to type by: set before open for --layout and KeymapSource::Own,
  // by the open itself for XServer and Output, after it for Compositor.
  KeymapPtr keymap;
  std::uint32_t layout = 0;
  std::string keymapSource;  // for the start-up line: "the compositor's", "--layout de"
  bool keymapNamed = false;  // --layout: the receiver's keymap is not followed
  // An output whose receiver reports back sets it (XTest).
  std::shared_ptr<KeyReceiver> receiver;

 private:
  bool tried_ = false;
  WaylandSessionPtr wayland_;
  std::string waylandError_;
};

}  // namespace platform::linux_backend
