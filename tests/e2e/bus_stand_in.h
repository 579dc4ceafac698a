// The life of a stand-in for a system service in the end-to-end cases
// (locale1, login1, GDM's manager): its objects added on the bus of
// $DBUS_SYSTEM_BUS_ADDRESS, it takes the service's name, prints "ready" and
// the line's rest, and serves until the bus goes away; with a reader of
// standard input, it also takes the test's commands from there.
#pragma once

#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace zym_e2e {

// Returns the exit code: 0 once the bus is gone, 1 when the objects or the
// name could not be had (result is the first step's). readInput is called
// when standard input has something, and returns false at its end.
inline int ServeStandIn(sd_bus* bus, int result, const char* program, const char* name,
                        const std::string& ready = "",
                        const std::function<bool()>& readInput = nullptr) {
  if (result >= 0) result = sd_bus_request_name(bus, name, 0);
  if (result < 0) {
    std::fprintf(stderr, "%s: %s\n", program, std::strerror(-result));
    return 1;
  }
  std::printf("ready%s%s\n", ready.empty() ? "" : " ", ready.c_str());
  std::fflush(stdout);
  bool input = static_cast<bool>(readInput);
  for (;;) {
    result = sd_bus_process(bus, nullptr);
    if (result < 0) return 0;
    if (result > 0) continue;
    pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                     {input ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) input = readInput();
  }
}

}  // namespace zym_e2e
