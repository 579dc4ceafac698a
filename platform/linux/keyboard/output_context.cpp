#include "platform/linux/keyboard/output_context.h"

#include <cstdlib>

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

bool OutputContext::WaylandSessionHere() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display != nullptr && *display != '\0';
}

bool ChooseKeymap(const OutputContext& context, OpenedOutput* opened,
                  const std::function<bool(OpenedOutput*)>& own) {
  const NamedKeymap* named = context.Named();
  if (named == nullptr) return own(opened);
  opened->keymap = KeymapPtr(xkb_keymap_ref(named->keymap.get()));
  opened->layout = 0;
  opened->keymapSource = "--layout " + named->name;
  opened->followKeymap = false;
  return true;
}

}  // namespace platform::linux_backend
