// What the Wayland output keeps of its connection to the compositor: the
// display, the seat and the virtual-keyboard manager the compositor announced.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/linux/keyboard/wayland/wayland_keyboard.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;

namespace platform::linux_backend {

// A global as the compositor announced it, for an output that binds its own.
struct WaylandGlobal {
  std::uint32_t name = 0;
  std::uint32_t version = 0;
};

class WaylandSession {
 public:
  ~WaylandSession();

  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  std::uint32_t seatVersion = 0;
  std::uint32_t seatCapabilities = 0;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
  std::map<std::string, WaylandGlobal> globals;  // by interface name
  std::string name;                              // the socket, for messages
};

// Ends the process as a lost X server does: one line on standard error, exit
// code 1, no exit handler run.
[[noreturn]] void WaylandConnectionLost(const std::string& name);

}  // namespace platform::linux_backend
