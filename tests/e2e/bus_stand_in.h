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

namespace e2e {

class StandIn {
 public:
  StandIn() : result_(sd_bus_open_system(&bus_)) {}
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // For the signals a stand-in sends of itself.
  sd_bus* Bus() const { return bus_; }

  // An object of the service; the first step that fails is what Serve tells.
  void Add(const char* path, const char* interface, const sd_bus_vtable* vtable) {
    if (result_ >= 0)
      result_ = sd_bus_add_object_vtable(bus_, nullptr, path, interface, vtable, nullptr);
  }

  // Returns the exit code: 0 once the bus is gone, 1 when the bus, an object
  // or the name could not be had. readInput is called when standard input
  // has something, and returns false at its end.
  int Serve(const char* program, const char* name, const std::string& ready = "",
            const std::function<bool()>& readInput = nullptr) {
    if (result_ >= 0) result_ = sd_bus_request_name(bus_, name, 0);
    if (result_ < 0) {
      std::fprintf(stderr, "%s: %s\n", program, std::strerror(-result_));
      return 1;
    }
    std::printf("ready%s%s\n", ready.empty() ? "" : " ", ready.c_str());
    std::fflush(stdout);
    bool input = static_cast<bool>(readInput);
    for (;;) {
      const int processed = sd_bus_process(bus_, nullptr);
      if (processed < 0) return 0;
      if (processed > 0) continue;
      pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                       {input ? STDIN_FILENO : -1, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) input = readInput();
    }
  }

 private:
  sd_bus* bus_ = nullptr;
  int result_;
};

}  // namespace e2e
