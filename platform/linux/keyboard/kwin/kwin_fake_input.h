// KWin's fake input (org_kde_kwin_fake_input, version 4 and later): the output
// that reaches native windows under KDE Plasma. KWin types the keys by its own
// keymap, which the output's own wl_keyboard receives, and the layout in use,
// which its D-Bus interface tells.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/keyboard/key_output.h"
#include "platform/linux/keyboard/wayland/wayland_keyboard.h"

namespace platform::linux_backend {

// Whether the compositor offers org_kde_kwin_fake_input to this program, in a
// version with keys. KWin offers it only to a program whose absolute path is
// the Exec of an installed .desktop file that asks for the interface.
bool OffersFakeInput(const WaylandSession& session);
// The fake-input output over the session. Its keymap is the compositor's and
// is reported by ChangedKeymap (at the first call too, with the layout in
// use). nullptr with *error on failure.
std::unique_ptr<KeyOutput> OpenKwinFakeInput(WaylandSessionPtr session, std::string* error);

}  // namespace platform::linux_backend
