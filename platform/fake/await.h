// Waiting in tests for what another thread does. Every wait has a deadline far
// above anything a working program needs; a wait that runs out ends the test
// program with a line that names what it awaited, instead of hanging until the
// test runner's time-out kills it without a word.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace platform::fake {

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

}  // namespace platform::fake
