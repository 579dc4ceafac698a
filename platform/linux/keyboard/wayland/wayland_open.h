// The Wayland virtual keyboard as the table opens it: a keyboard of the
// program's own, which uploads the keymap it types by.
#pragma once

#include <string>

#include "platform/linux/keyboard/output_context.h"

namespace platform::linux_backend {

// Whether the compositor offers the virtual keyboard and a seat.
bool OffersVirtualKeyboardHere(OutputContext& context);
// Finds the keymap and creates the keyboard on the compositor's connection;
// no output, with the reason in *error, when either fails.
OpenedOutput OpenWayland(OutputContext& context, std::string* error);

}  // namespace platform::linux_backend
