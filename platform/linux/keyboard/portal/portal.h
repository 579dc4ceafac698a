// The keyboard output through the desktop portal's remote desktop and
// libei: the desktop's own door for a program that may not use the direct
// ones (Mutter's remote desktop, KWin's fake input), asked for once and kept
// by a restore token. A build without libei has the row without the output.
#pragma once

#include <string>

#include "platform/linux/keyboard/output_context.h"

namespace platform::linux_backend {

// Its lines in --help, after the name; they say so in a build without it.
extern const char kPortalHelp[];
// Whether the session bus has the portal's remote desktop with libei.
bool PortalOffered(OutputContext& context);
// Asks the desktop (its dialog the first time), connects libei and waits for
// the keyboard device with its keymap; a user's refusal ends the process with
// its box and exit code 1.
OpenedOutput OpenPortal(OutputContext& context, std::string* error);

}  // namespace platform::linux_backend
