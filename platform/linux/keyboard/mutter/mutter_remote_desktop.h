// Mutter's remote desktop (org.gnome.Mutter.RemoteDesktop on the session
// bus): the output that reaches native windows under GNOME. Mutter maps the
// key codes by its own keymap, which the keyboard follows through the
// compositor's keymap.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/keyboard/key_output.h"
#include "platform/linux/keyboard/output_context.h"

namespace platform::linux_backend {

// Whether the session bus has Mutter's remote desktop.
bool MutterRemoteDesktopOffered(OutputContext& context);
// Starts a remote-desktop session; nullptr with the reason in *error.
std::shared_ptr<KeyOutput> OpenMutterRemoteDesktop(OutputContext& context, std::string* error);

}  // namespace platform::linux_backend
