// Waiting in tests for what another thread does. Every wait has a deadline far
// above anything a working program needs; a wait that runs out ends the test
// program with a line that names what it awaited, instead of hanging until the
// test runner's time-out kills it without a word.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace fakes {

// The fakes stand in for the platform's seams and speak its types.
using namespace platform;

inline constexpr std::chrono::seconds kAwaitBound{30};

inline std::chrono::steady_clock::time_point AwaitDeadline() {
  return std::chrono::steady_clock::now() + kAwaitBound;
}

// Aborts rather than throws: the thread that was awaited may still be running
// on the test's objects, which unwinding would destroy under it.
[[noreturn]] inline void AwaitTimedOut(const std::string& what) {
  std::fprintf(stderr, "timed out after %lld s waiting for %s\n",
               static_cast<long long>(kAwaitBound.count()), what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Runs step until done() holds; what says what is awaited.
template <class Done, class Step>
void Await(const std::string& what, Done done, Step step) {
  const auto deadline = AwaitDeadline();
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) AwaitTimedOut(what);
    step();
    std::this_thread::yield();
  }
}

template <class Done>
void Await(const std::string& what, Done done) {
  Await(what, done, [] {});
}

// Bounds a call that should come back by itself, such as a join that must not
// wait for a blocked thread: unless it is destroyed within the bound, it ends
// the test program with what.
class Watchdog {
 public:
  explicit Watchdog(std::string what)
      : what_(std::move(what)), thread_([this] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_until(lock, AwaitDeadline(), [this] { return finished_; })) {
            AwaitTimedOut(what_);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;  // last: starts once the members it uses exist
};

}  // namespace fakes
