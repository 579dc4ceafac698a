// What the Wayland output keeps of its connection to the compositor: the
// display, the seat and the virtual-keyboard manager the compositor announced.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/linux/keyboard/wayland/display_pump.h"
#include "platform/linux/keyboard/wayland/wayland_keyboard.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;

namespace platform::linux_backend {

class WaylandSession {
 public:
  ~WaylandSession();

  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  std::uint32_t seatVersion = 0;
  std::uint32_t seatCapabilities = 0;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
  std::string name;                              // the socket, for messages
  std::map<std::string, std::uint32_t> globals;  // every interface announced, with its version
  // Told of each change of the seat's capabilities (the keymap listener).
  std::function<void(std::uint32_t)> capabilitiesChanged;
  bool late = false;  // the last round trip went unanswered
};

// Ends the process as a lost X server does: one line on standard error, exit
// code 1, no exit handler run.
[[noreturn]] void WaylandConnectionLost(const std::string& name);
// What an output does with the answer to one of its round trips: a lost
// connection ends the process; the first late one of a stall is told on
// standard error, and the keys go on without waiting.
void AfterRoundTrip(WaylandSession& session, Answer answer);

}  // namespace platform::linux_backend
