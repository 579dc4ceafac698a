// Reading the compositor's events with a deadline: the one pump of every
// Wayland connection the program keeps (the outputs' and the keymap's), so
// that no wait for the compositor is without an end.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

struct wl_callback;
struct wl_display;

namespace platform::linux_backend {

enum class Answer {
  Came,  // what was waited for is there
  Late,  // the deadline passed first
  Lost,  // the connection broke, or the compositor raised a protocol error
};

using WaylandClock = std::chrono::steady_clock;

// Dispatches the display's events (default queue) until done() holds or the
// deadline passes; a deadline already past reads only what has come.
Answer PumpUntil(wl_display* display, const std::function<bool()>& done,
                 WaylandClock::time_point deadline);

// A round trip (wl_display.sync) that waits for its answer until the
// deadline. One answered late is not waited for again: until its answer has
// come, the next round trip is Late at once, so a frozen compositor costs one
// deadline in all, not one for every key.
class RoundTrip {
 public:
  explicit RoundTrip(wl_display* display) : display_(display) {}
  RoundTrip(const RoundTrip&) = delete;
  RoundTrip& operator=(const RoundTrip&) = delete;
  ~RoundTrip();

  // Waits up to kAnswerDeadline.
  Answer Run();
  Answer Run(WaylandClock::time_point deadline);

 private:
  static void OnDone(void* data, wl_callback* callback, std::uint32_t serial);

  wl_display* display_;
  wl_callback* pending_ = nullptr;
};

}  // namespace platform::linux_backend
