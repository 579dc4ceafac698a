// Who tells zym-usb that the screen is locked: logind or the screensaver
// (LockWatch), and on GNOME also Mutter, which closes and refuses the remote
// desktop while its lock screen shows and allows it again only a moment
// before the others tell the unlock. The hold's cause SessionLocked is
// present while any of them says so. Main thread only.
#pragma once

namespace platform::linux_backend {

enum class LockWitness : unsigned {
  Session,        // logind's LockedHint, the screensaver's ActiveChanged
  RemoteDesktop,  // Mutter: no remote-desktop session while it is inhibited
};

void ReportLocked(LockWitness witness, bool locked);

}  // namespace platform::linux_backend
