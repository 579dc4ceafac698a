// The Wayland side the senders share: a connection with the globals they use.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace bench {

struct WantedGlobal {
  const wl_interface* interface;
  std::uint32_t version;  // bound at this version; an older offer does not count
  void** bound;           // set to the bound proxy
};

// Connects to WAYLAND_DISPLAY and binds each wanted global; nullptr with the
// reason in *error when the compositor is not there or lacks one of them.
wl_display* ConnectAndBind(std::initializer_list<WantedGlobal> wanted, std::string* error);

}  // namespace bench
