#include "platform/linux/keyboard/portal/device_keymaps.h"

namespace platform::linux_backend {

void DeviceKeymaps::DeviceAdded(KeymapPtr keymap) {
  device_ = true;
  if (!keymap) return;
  keymap_ = std::move(keymap);
  changed_ = true;
}

void DeviceKeymaps::GroupChanged(std::uint32_t group) {
  group_ = group;
}

void DeviceKeymaps::SourceChanged(std::uint32_t layout) {
  source_ = layout;
}

// The compositor's word over GNOME's settings, which only follow it; a group
// past the keymap's layouts (the keymap lagging behind) is its first.
std::uint32_t DeviceKeymaps::Layout() const {
  const std::uint32_t layout = group_ ? *group_ : source_;
  if (!keymap_) return 0;
  return layout < xkb_keymap_num_layouts(keymap_.get()) ? layout : 0;
}

KeymapPtr DeviceKeymaps::Changed(std::uint32_t* layout) {
  if (!keymap_) return nullptr;
  const std::uint32_t now = Layout();
  if (!changed_ && now == reported_) return nullptr;
  changed_ = false;
  reported_ = now;
  *layout = now;
  return KeymapPtr(xkb_keymap_ref(keymap_.get()));
}

}  // namespace platform::linux_backend
