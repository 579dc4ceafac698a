#include "platform/linux/keyboard/output_context.h"

namespace platform::linux_backend {

WaylandSession* OutputContext::Wayland() {
  if (!tried_) {
    tried_ = true;
    wayland_ = ConnectWayland(&waylandError_);
  }
  return wayland_.get();
}

WaylandSessionPtr OutputContext::TakeWayland() {
  Wayland();
  return std::move(wayland_);
}

}  // namespace platform::linux_backend
