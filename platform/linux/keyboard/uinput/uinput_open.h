// The uinput output as the table opens it: the kernel's virtual keyboard,
// typed by the receiver's keymap.
#pragma once

#include <string>

#include "platform/linux/keyboard/output_context.h"

namespace platform::linux_backend {

// Whether /dev/uinput opens for writing here.
bool UinputOpens(OutputContext& context);
// Creates the keyboard and finds the keymap; no output, with the reason in
// *error, when either fails.
OpenedOutput OpenUinput(OutputContext& context, std::string* error);

}  // namespace platform::linux_backend
