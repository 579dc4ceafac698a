// The start-up fault of a keyboard output that could not be opened: the one
// that --keyboard names, the one chosen for the session, or the layout that
// --layout names; and what the user is told on a Wayland desktop that lets
// zym-usb type into none of its own windows (Weston), with or without
// XWayland beside it.
#pragma once

#include <string>

#include "app/startup_fault.h"
#include "platform/linux/keyboard/keyboard_choice.h"

namespace platform::linux_backend {

// error: what ChooseKeyboard said. The mend follows what the user asked for.
ZYMUSB::StartupFault KeyboardFault(const KeyboardRequest& request, const std::string& error);

// No output for native Wayland windows (unreached: the names of those tried,
// as KeyboardPlan gives them), and XTest, the last resort, failed with error:
// nothing would receive a reading.
ZYMUSB::StartupFault NoWayInFault(const std::string& unreached, const std::string& error);

// The same, but XTest opened on XWayland: X11 windows alone will receive the
// readings. The user may go on: X11OnlyNotice's line, as a warning, and its
// pointer on standard error, then its text in the error box.
ZYMUSB::StartupFault X11OnlyNotice(const std::string& unreached);
void TellX11Only(const std::string& unreached);

}  // namespace platform::linux_backend
