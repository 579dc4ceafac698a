// The pace of key events on a clock of the test's own: a burst up to the
// rate goes out at once, the next event waits until the oldest of the window
// is a period old, and a steady stream settles at the rate.
#include "platform/linux/keyboard/key_pace.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform::linux_backend {
namespace {

using namespace std::chrono_literals;
using Clock = KeyPace::Clock;

// Time stands still until the pace sleeps, which moves it on.
struct FakeTimer {
  Clock::time_point now = Clock::time_point{} + 1h;
  std::vector<Clock::duration> sleeps;  // each sleep, from when it began

  KeyPace::Timer Timer() {
    return {[this] { return now; },
            [this](Clock::time_point until) {
              sleeps.push_back(until - now);
              if (until > now) now = until;
            }};
  }
};

TEST(KeyPace, ABurstUpToTheRateGoesAtOnceAndTheNextWaitsForTheOldest) {
  FakeTimer timer;
  KeyPace pace(3, 50ms, timer.Timer());
  for (int i = 0; i < 3; ++i) {
    pace.Wait();
    timer.now += 1ms;
  }
  EXPECT_TRUE(timer.sleeps.empty());
  pace.Wait();  // the first went 3 ms ago: 47 ms to go
  EXPECT_EQ(timer.sleeps, std::vector<Clock::duration>{47ms});
  pace.Wait();  // the second went at 1 ms, now is 50 ms
  EXPECT_EQ(timer.sleeps.back(), 1ms);
}

TEST(KeyPace, EventsSpreadOverMoreThanThePeriodNeverWait) {
  FakeTimer timer;
  KeyPace pace(2, 50ms, timer.Timer());
  for (int i = 0; i < 20; ++i) {
    pace.Wait();
    timer.now += 25ms;
  }
  EXPECT_TRUE(timer.sleeps.empty());
}

TEST(KeyPace, AStreamFlatOutSettlesAtTheRate) {
  FakeTimer timer;
  KeyPace pace(24, 50ms, timer.Timer());
  const Clock::time_point start = timer.now;
  for (int i = 0; i < 24 * 10; ++i) pace.Wait();
  // Ten windows' worth: the first burst at once, then nine windows.
  EXPECT_EQ(timer.now - start, 9 * 50ms);
}

}  // namespace
}  // namespace platform::linux_backend
