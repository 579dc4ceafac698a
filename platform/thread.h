// The thread class: a body that runs on its own thread, a stop request, and
// the synchronous call onto the main thread. Free-on-terminate does not exist:
// the owner keeps the object for the life of the process.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace platform {

// Starts a thread's body. Without one set, each body runs on a thread of its
// own, detached; a fuzz target sets one that keeps the body and runs it in
// place, on its own thread, sparing two thread switches per line.
using ThreadStarter = std::function<void(std::function<void()> body)>;
void SetThreadStarter(ThreadStarter starter);

class Thread {
 public:
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  virtual ~Thread();

  // Sets the stop request; the body reads it with Terminated().
  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  // True once the body has returned or left with an exception.
  bool Finished() const { return finished_.load(); }
  // The exception that ended the body, if any (kept, never shown).
  std::exception_ptr FatalException() const;

 protected:
  Thread() = default;
  // Starts the body; a derived constructor calls it as its last step, so the
  // thread runs as soon as construction is complete.
  void Start();
  virtual void Execute() = 0;
  void Synchronize(const std::function<void()>& call);
  // Sleeps for the time, or until the stop request is set; true when it is.
  bool WaitForTerminate(std::chrono::milliseconds time);

 private:
  void Run();
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::exception_ptr fatal_;
  std::mutex stopMutex_;
  std::condition_variable stopRequested_;
};

}  // namespace platform
