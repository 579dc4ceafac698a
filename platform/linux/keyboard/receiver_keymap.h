// The keymap of an output that cannot tell it itself: uinput's keys and
// Mutter's key codes are typed by the receiver's own keymap, the compositor's
// on a Wayland session and the X server's without one.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/linux/keyboard/output_context.h"
#include "platform/linux/keyboard/wayland/compositor_keymap.h"

namespace platform::linux_backend {

// How long an open waits for the compositor to send its keymap: a seat gains
// its keyboard, and sends the keymap, once the output's own device has
// joined it.
constexpr std::chrono::milliseconds kKeymapWait{3000};

class ReceiverKeymap {
 public:
  // Before the output's device exists: the compositor's keymap is listened
  // to from before the device joins the seat, which may be what gives the
  // seat its keyboard. Nothing to do with --layout or without Wayland.
  bool Listen(const OutputContext& context, std::string* error);
  // After the open: the keymap, its source and the receiver into *opened.
  bool Complete(const OutputContext& context, OpenedOutput* opened, std::string* error);

 private:
  std::shared_ptr<CompositorKeymapWatch> watch_;
};

// Waits up to kKeymapWait for the compositor's first keymap; the watch then
// stays the receiver that reports every later one.
bool AwaitCompositorKeymap(std::shared_ptr<CompositorKeymapWatch> watch, OpenedOutput* opened,
                           std::string* error);

}  // namespace platform::linux_backend
