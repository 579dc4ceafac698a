// KWin's keyboard layouts as its D-Bus interface (org.kde.KeyboardLayouts on
// the session bus) tells them. KWin's keymap holds every layout of the
// session's list; which one is in use reaches a Wayland client only with the
// keyboard focus, which an output never has, so it is read here.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

namespace platform::linux_backend {

class KwinLayouts {
 public:
  KwinLayouts() = default;
  KwinLayouts(const KwinLayouts&) = delete;
  KwinLayouts& operator=(const KwinLayouts&) = delete;
  ~KwinLayouts();

  // Connects to the session bus and listens for changes of the layout in
  // use; false with *error when there is no bus.
  bool Open(std::string* error);
  // Asks KWin which layout is in use; false with *error when it does not
  // say. KWin serves the interface only while it has more than one layout.
  bool AskCurrent(std::string* error);
  // Reads what the bus has brought since the last call, without waiting;
  // true when the layout in use (Current()) may have changed.
  bool Poll();
  std::uint32_t Current() const { return current_; }

 private:
  static int OnLayoutChanged(sd_bus_message* message, void* data, sd_bus_error*);
  static int OnLayoutListChanged(sd_bus_message* message, void* data, sd_bus_error*);

  sd_bus* bus_ = nullptr;
  sd_bus_slot* changed_ = nullptr;
  sd_bus_slot* listChanged_ = nullptr;
  std::uint32_t current_ = 0;
  bool moved_ = false;
  bool listMoved_ = false;
};

}  // namespace platform::linux_backend
