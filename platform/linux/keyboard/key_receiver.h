// What the receiver of an output's keys tells back: its keymap and the
// layout in use, the locks, keys that someone else holds. Only outputs whose
// receiver shows these implement it (XTest: the X server; the compositor's
// keymap for the outputs that type by it); without one the keyboard is a
// keyboard of its own that nobody else presses or locks.
#pragma once

#include <cstdint>

#include "platform/linux/keyboard/key_output.h"
#include "platform/linux/keyboard/keymap_ptr.h"

namespace platform::linux_backend {

class KeyReceiver {
 public:
  virtual ~KeyReceiver() = default;

  // The receiver's keymap when it or the layout in use changed since the
  // last call (the layout's index in *layout), else nullptr.
  virtual KeymapPtr ChangedKeymap(std::uint32_t* layout) = 0;
  // The receiver's locked modifiers (real modifier masks: Lock, Num Lock's).
  virtual unsigned LockedModifiers() { return 0; }
  // Sets the locked modifiers of mask to those of values.
  virtual void LockModifiers(unsigned /*mask*/, unsigned /*values*/) {}
  virtual bool ScrollLockOn() { return false; }
  // True when someone else holds the key down on the receiver.
  virtual bool HeldElsewhere(XkbKeycode /*keycode*/) { return false; }
};

}  // namespace platform::linux_backend
