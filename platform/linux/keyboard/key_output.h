// One way of putting key events into the desktop. The layout engine decides
// which keys stand for a virtual key or a character; an output only presses
// and releases them, each in its own file: XTest, uinput, the Wayland virtual
// keyboard.
#pragma once

#include <cstdint>

namespace platform::linux_backend {

// A key as XKB numbers it: the kernel's evdev code plus 8.
using XkbKeycode = std::uint32_t;

class KeyOutput {
 public:
  virtual ~KeyOutput() = default;

  // "x11", "uinput" or "wayland": the names of --keyboard.
  virtual const char* Name() const = 0;
  // Presses or releases one key of the keymap the output was opened with.
  virtual void Key(XkbKeycode keycode, bool press) = 0;
  // Returns once every event sent so far has reached the receiver (the X
  // server, the kernel, the compositor), in order.
  virtual void Flush() = 0;
  // Types one character that no key of the keymap gives, by the output's own
  // means, with no modifier held; false when the output has none.
  virtual bool TypeCharacter(char32_t codePoint) = 0;
  // Lets go of every key the output still holds; for the end of the process,
  // from any thread.
  virtual void ReleaseAll() = 0;
};

}  // namespace platform::linux_backend
