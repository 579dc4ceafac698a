// One way of putting key events into the desktop, each in its own file
// (XTest, uinput, the Wayland virtual keyboard, Mutter's remote desktop,
// KWin's fake input). The layout engine decides which keys stand for a
// virtual key or a character; an output only presses and releases them.
#pragma once

#include <cstdint>

namespace platform::linux_backend {

// A key as XKB numbers it: the kernel's evdev code plus 8.
using XkbKeycode = std::uint32_t;

class KeyOutput {
 public:
  virtual ~KeyOutput() = default;

  // Presses or releases one key of the keymap the output types by.
  virtual void Key(XkbKeycode keycode, bool press) = 0;
  // Types one character that no key of the keymap gives, by the output's own
  // means, with no modifier held; false when the output has none.
  virtual bool TypeCharacter(char32_t codePoint) = 0;
  // Returns once every event sent so far has reached the receiver (the X
  // server, the kernel, the compositor), in order.
  virtual void Flush() = 0;
  // Lets go of every key the output still holds; for the end of the process,
  // from any thread.
  virtual void ReleaseAll() = 0;
};

}  // namespace platform::linux_backend
