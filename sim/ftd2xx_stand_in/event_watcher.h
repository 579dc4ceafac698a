// FT_SetEventNotification's side of the stand-in on Linux: a thread that plays
// the driver's USB thread and signals the reader's condition whenever the
// input holds bytes for the queue.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace sim {

// FTDI's Linux form of an event handle: the driver signals the condition
// when bytes arrive.
struct EventHandle {
  pthread_cond_t eCondVar;
  pthread_mutex_t eMutex;
  int iVar;
};

// After a signal it waits for the reader's next query (and then for the chunk
// interval), so that bytes held back never make it signal on and on; a signal
// that found no reader waiting is given again after kResignal while nobody
// has queried.
class Watcher {
 public:
  using Clock = std::chrono::steady_clock;
  ~Watcher() { Stop(); }

  void Start(int fd, bool pipe, EventHandle* event, std::chrono::milliseconds interval);
  void Stop();
  // After each queue query, with the time of the last chunk that arrived.
  void Queried(std::optional<Clock::time_point> lastChunk);

 private:
  static constexpr std::chrono::milliseconds kResignal{10};
  static constexpr std::chrono::milliseconds kFileLook{10};

  // Blocks until the input has bytes (true) or the watch ends (false). *ended:
  // the pipe's writer has gone; this is the last signal.
  bool AwaitInput(bool* ended);
  void Signal();
  void Run();

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  unsigned long queries_ = 0;
  std::optional<Clock::time_point> lastChunk_;
  int stop_[2] = {-1, -1};
  int fd_ = -1;
  bool pipe_ = false;
  EventHandle* event_ = nullptr;
  std::chrono::milliseconds interval_{0};
};

}  // namespace sim
