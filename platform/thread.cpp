#include "platform/thread.h"

#include <thread>
#include <utility>

#include "platform/sync.h"

namespace platform {
namespace {
ThreadStarter& Starter() {
  static ThreadStarter starter;
  return starter;
}
}  // namespace

void SetThreadStarter(ThreadStarter starter) {
  Starter() = std::move(starter);
}

Thread::~Thread() = default;

std::exception_ptr Thread::FatalException() const {
  return finished_.load() ? fatal_ : nullptr;
}

void Thread::Terminate() {
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    terminated_.store(true);
  }
  stopRequested_.notify_all();
}

bool Thread::WaitForTerminate(std::chrono::milliseconds time) {
  std::unique_lock<std::mutex> lock(stopMutex_);
  return stopRequested_.wait_for(lock, time, [this] { return terminated_.load(); });
}

void Thread::Start() {
  if (Starter()) {
    Starter()([this] { Run(); });
    return;
  }
  // Detached: the process may end while the body is blocked in a driver call
  // or waiting for a synchronous call, and nothing must wait for it then.
  std::thread([this] { Run(); }).detach();
}

void Thread::Run() {
  try {
    Execute();
  } catch (...) {
    fatal_ = std::current_exception();
  }
  finished_.store(true);
}

void Thread::Synchronize(const std::function<void()>& call) {
  platform::Synchronize(call);
}

}  // namespace platform
