// The XTest output as the table opens it: the X server is its receiver and
// reports its keymap, locks and keys.
#pragma once

#include <string>

#include "platform/linux/keyboard/output_context.h"

namespace platform::linux_backend {

// Opens the output on $DISPLAY; no output, with the reason in *error, when
// it fails.
OpenedOutput OpenXTest(OutputContext& context, std::string* error);

}  // namespace platform::linux_backend
