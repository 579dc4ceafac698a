// Where the keys of a reading would go on Windows, looked at before each
// reading and at each event that may change it (the foreground window, a
// desktop switch, the session's lock and unlock): the causes of the hold.
//
// - zym-usb's own window (or one of its boxes) in the foreground, or the
//   switch away from it not yet complete (no foreground window, or one whose
//   thread has not yet taken the activation: keys typed then go nowhere):
//   OwnWindow;
// - the foreground window's process at a higher integrity level than
//   zym-usb's (user interface privilege isolation drops the keys without a
//   word), or one that cannot even be queried: ElevatedWindow;
// - the session locked (its notification), or an input desktop that is not
//   zym-usb's (the lock screen, an elevation prompt): SessionLocked.
#pragma once

#include "platform/win32/session_api.h"

namespace platform::win32_backend {

// The integrity level (the label's last sub-authority: 0x2000 medium,
// 0x3000 high) of a process; false when it cannot be read.
bool IntegrityLevel(SessionApi& api, HANDLE process, DWORD* level);

class TypingTarget {
 public:
  // Reads zym-usb's own integrity level once; one that cannot be read is
  // taken for a standard user's (medium).
  explicit TypingTarget(SessionApi& api);

  // The session's lock and unlock notifications.
  void SetSessionLocked(bool locked);
  // Looks at the foreground window and the input desktop and reports the
  // three causes (platform::SetHoldCause).
  void Check();
  // The foreground has left zym-usb's window but the switch is not complete:
  // the readings wait for the check at the event that completes it.
  bool SwitchPending() const { return switchPending_; }
  // zym-usb's menu or one of its dialogs is open: its own window is a cause
  // wherever the foreground is (the task-bar button's menu leaves it).
  void SetOwnUiOpen(bool open);

 private:
  bool InputDesktopIsOurs();
  // A foreground window whose thread has taken the activation.
  bool Settled(HWND foreground, DWORD thread);

  SessionApi& api_;
  DWORD ownLevel_ = SECURITY_MANDATORY_MEDIUM_RID;
  bool sessionLocked_ = false;
  bool ownWindow_ = false;  // as the last check found it
  bool switchPending_ = false;
  int ownUiOpen_ = 0;
};

}  // namespace platform::win32_backend
