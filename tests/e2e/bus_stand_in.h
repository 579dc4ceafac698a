// The life of a stand-in for a system service in the end-to-end cases
// (locale1, login1, GDM's manager): its objects added on the bus of
// $DBUS_SYSTEM_BUS_ADDRESS, it takes the service's name, prints "ready" and
// the line's rest, and serves until the bus goes away.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace zym_e2e {

// Returns the exit code: 0 once the bus is gone, 1 when the objects or the
// name could not be had (result is the first step's).
inline int ServeStandIn(sd_bus* bus, int result, const char* program, const char* name,
                        const std::string& ready = "") {
  if (result >= 0) result = sd_bus_request_name(bus, name, 0);
  if (result < 0) {
    std::fprintf(stderr, "%s: %s\n", program, std::strerror(-result));
    return 1;
  }
  std::printf("ready%s%s\n", ready.empty() ? "" : " ", ready.c_str());
  std::fflush(stdout);
  for (;;) {
    result = sd_bus_process(bus, nullptr);
    if (result < 0) return 0;
    if (result == 0 && sd_bus_wait(bus, UINT64_MAX) < 0) return 0;
  }
}

}  // namespace zym_e2e
