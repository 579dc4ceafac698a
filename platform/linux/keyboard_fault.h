// The start-up fault of a keyboard output that could not be opened: the one
// that --keyboard names, the one chosen for the session, or the layout that
// --layout names.
#pragma once

#include <string>

#include "app/startup_fault.h"
#include "platform/linux/keyboard/keyboard_choice.h"

namespace platform::linux_backend {

// error: what ChooseKeyboard said. The mend follows what the user asked for.
ZYMUSB::StartupFault KeyboardFault(const KeyboardRequest& request, const std::string& error);

}  // namespace platform::linux_backend
