// The Wayland virtual keyboard (zwp_virtual_keyboard_v1): the output that
// reaches native Wayland windows on compositors that offer the protocol, and
// the compositor's own keymap, which every output types by on a Wayland session.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/keyboard/key_output.h"

namespace platform::linux_backend {

// One connection to the compositor.
class WaylandSession;
struct WaylandSessionDeleter {
  void operator()(WaylandSession* session) const;
};
using WaylandSessionPtr = std::unique_ptr<WaylandSession, WaylandSessionDeleter>;

// Connects to the compositor named by $WAYLAND_DISPLAY; nullptr with the
// reason in *error when there is none.
WaylandSessionPtr ConnectWayland(std::string* error);
// Whether the compositor announced the interface in this version or later.
bool OffersInterface(const WaylandSession& session, const char* interface, std::uint32_t version);
// Whether the compositor offers zwp_virtual_keyboard_manager_v1 and a seat.
bool OffersVirtualKeyboard(const WaylandSession& session);
// The keymap the compositor sends its clients for the seat's keyboard
// (XKB text, format v1); empty when the seat has no keyboard, or none in use
// (sway sends no keymap after the virtual keyboard last used has gone, until
// another keyboard types).
std::string CompositorKeymap(WaylandSession& session);
// The one virtual keyboard of the run. keymapText is uploaded, with any keys
// the output adds for TypeCharacter, and is known to the compositor before
// this returns, so that no first key is lost. nullptr with *error on failure.
std::unique_ptr<KeyOutput> OpenVirtualKeyboard(WaylandSessionPtr session,
                                               const std::string& keymapText, std::string* error);

}  // namespace platform::linux_backend
