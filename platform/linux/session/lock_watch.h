// Knowing that the screen is locked: logind's LockedHint of zym-usb's own
// session on the system bus, which GNOME and KDE set while their lock screen
// shows; where logind has no session for zym-usb, the desktop's screensaver
// interface on the session bus (org.gnome.ScreenSaver, then
// org.freedesktop.ScreenSaver) and its ActiveChanged. Both are followed by
// their signals, never polled; each change is reported as the hold's cause
// SessionLocked. Where neither answers, nothing is known and nothing is held.
#pragma once

#include <memory>

namespace platform::linux_backend {

class LockWatch {
 public:
  // Finds what tells the lock and reports its present state at once (on the
  // main thread). Null where nothing does.
  static std::unique_ptr<LockWatch> Start();
  virtual ~LockWatch() = default;

  // The bus connection to wait on for reading.
  virtual int Fd() const = 0;
  // Handles what has arrived; called on the main thread when Fd is readable.
  // False once the connection is gone: Fd is not to be watched any more.
  virtual bool Dispatch() = 0;
};

}  // namespace platform::linux_backend
