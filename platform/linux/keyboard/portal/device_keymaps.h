// The keymap that the portal's keyboard device types by, as libei tells it:
// the device comes with its keymap, the desktop replaces the device when its
// layouts change, and the compositor may send the group in use with its
// modifiers (Mutter from 49). Where it sends none (GNOME 48, KWin 6.3), the
// group comes from GNOME's input sources or KWin's layouts on the bus. Not thread-safe: the
// output calls it under its own lock.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/linux/keyboard/keymap_ptr.h"

namespace platform::linux_backend {

class DeviceKeymaps {
 public:
  // A device with its keymap; nullptr: one without a keymap, or one that
  // does not compile (the keymap before it stays).
  void DeviceAdded(KeymapPtr keymap);
  void DeviceRemoved() { device_ = false; }
  // The group of the compositor's modifiers event.
  void GroupChanged(std::uint32_t group);
  // The layout in use as GNOME's input sources or KWin's layouts tell it.
  void SourceChanged(std::uint32_t layout);

  bool HasDevice() const { return device_; }
  // The keymap the device types by now; nullptr before the first.
  xkb_keymap* Keymap() const { return keymap_.get(); }
  std::uint32_t Layout() const;
  // The keymap with its layout in *layout when either changed since the last
  // call, else nullptr.
  KeymapPtr Changed(std::uint32_t* layout);

 private:
  KeymapPtr keymap_;
  bool device_ = false;
  bool changed_ = false;
  std::uint32_t reported_ = 0;
  std::optional<std::uint32_t> group_;  // the compositor's, once it sent one
  std::uint32_t source_ = 0;
};

}  // namespace platform::linux_backend
