// At most so many key events in any stretch of time, for an output whose
// events end in a queue that a slower reader empties: a Wayland client's
// buffer in the compositor (libwayland 1.21 drops a window that lets it
// overflow), evdev's per-reader queue. Waits before an event that would
// exceed the rate; bursts below it go out at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace platform::linux_backend {

// Where a pace reads the time and how it waits; tests give their own.
struct PaceTimer {
  using Clock = std::chrono::steady_clock;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  std::function<void(Clock::time_point)> sleepUntil = [](Clock::time_point until) {
    std::this_thread::sleep_until(until);
  };
};

class KeyPace {
 public:
  using Clock = PaceTimer::Clock;
  using Timer = PaceTimer;

  KeyPace(std::size_t events, Clock::duration period, Timer timer = {})
      : sent_(events), period_(period), timer_(std::move(timer)) {}

  // Before each key event; returns once it may go.
  void Wait() {
    const Clock::time_point oldest = sent_[next_];
    if (oldest != Clock::time_point{} && timer_.now() - oldest < period_)
      timer_.sleepUntil(oldest + period_);
    sent_[next_] = timer_.now();
    next_ = (next_ + 1) % sent_.size();
  }

 private:
  std::vector<Clock::time_point> sent_;  // a ring of the last events' times
  std::size_t next_ = 0;
  Clock::duration period_;
  Timer timer_;
};

// A Wayland window that reads its events once a frame (60 Hz) gets at most 32
// key events a frame: with the modifier events between them, two frames'
// worth stay under the 4 KiB that libwayland 1.21 buffers for a client before
// it drops it, so a window that misses a frame (a busy spreadsheet, a loaded
// machine) is not dropped. About 1,900 key events a second: the line's full
// rate of readings typed with Shift needs about 1,300.
constexpr std::size_t kWindowKeysPerFrame = 32;
constexpr std::chrono::microseconds kFrame{16'700};

}  // namespace platform::linux_backend
