// Mutter's remote desktop as the table opens it (its probe:
// MutterRemoteDesktopOffered): typed by the compositor's keymap, following
// GNOME's input sources.
#pragma once

#include <string>

#include "platform/linux/keyboard/output_context.h"

namespace platform::linux_backend {

// Starts the remote-desktop session and finds the keymap; no output, with
// the reason in *error, when either fails.
OpenedOutput OpenMutter(OutputContext& context, std::string* error);

}  // namespace platform::linux_backend
