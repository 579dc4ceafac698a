// KWin's fake input (org_kde_kwin_fake_input): the output that reaches native
// windows under KDE Plasma. KWin maps the keys by its own keymap, which the
// keyboard follows through the compositor's keymap.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/keyboard/key_output.h"
#include "platform/linux/keyboard/output_context.h"

namespace platform::linux_backend {

// Whether the compositor offers the fake input to this program.
bool KwinFakeInputOffered(OutputContext& context);
// The output, its own receiver: KWin's keymap and the layout in use. No
// output, with the reason in *error, when it fails.
OpenedOutput OpenKwinFakeInput(OutputContext& context, std::string* error);

}  // namespace platform::linux_backend
