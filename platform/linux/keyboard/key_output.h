// One way of putting key events into the desktop. The layout engine decides
// which keys stand for a virtual key or a character; an output only presses
// and releases them, each in its own file: XTest, uinput, the Wayland virtual
// keyboard.
#pragma once

#include <cstdint>

struct xkb_keymap;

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

  // An output whose receiver shows its keyboard state to other programs (the
  // X server) reports it here; the others keep the defaults, as a keyboard of
  // their own that nobody else presses or locks.
  //
  // A new reference to the receiver's keymap when it or the layout in use
  // changed since the last call (the layout's index in *layout), else nullptr.
  virtual xkb_keymap* ChangedKeymap(std::uint32_t* /*layout*/) { return nullptr; }
  // The receiver's locked modifiers (real modifier masks: Lock, Num Lock's).
  virtual unsigned LockedModifiers() { return 0; }
  // Sets the locked modifiers of mask to those of values.
  virtual void LockModifiers(unsigned /*mask*/, unsigned /*values*/) {}
  virtual bool ScrollLockOn() { return false; }
  // True when someone else holds the key down on the receiver.
  virtual bool HeldElsewhere(XkbKeycode /*keycode*/) { return false; }
};

}  // namespace platform::linux_backend
