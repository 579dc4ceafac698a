// Placeholder until the Wayland output is built: no compositor is ever found.
#include "platform/linux/keyboard/wayland/wayland_keyboard.h"

namespace platform::linux_backend {

class WaylandSession {};

void WaylandSessionDeleter::operator()(WaylandSession* session) const {
  delete session;
}

WaylandSessionPtr ConnectWayland(std::string* error) {
  *error = "this build has no Wayland output";
  return nullptr;
}

bool OffersVirtualKeyboard(const WaylandSession&) {
  return false;
}

std::string CompositorKeymap(WaylandSession&) {
  return {};
}

std::unique_ptr<KeyOutput> OpenVirtualKeyboard(WaylandSessionPtr, const std::string&,
                                               std::string* error) {
  *error = "this build has no Wayland output";
  return nullptr;
}

}  // namespace platform::linux_backend
