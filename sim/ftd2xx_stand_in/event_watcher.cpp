/*
 * Runs a thread that stands in for the driver's USB thread: it waits until the input holds bytes
 * and then signals the reader's pthread condition. Start launches Run with a fresh stop pipe, and
 * Stop sets stopping_, wakes both the condition variable and the poll through that pipe, joins the
 * thread and closes the pipe. Queried bumps a counter that Run waits on between signals. mutex_
 * guards stopping_, queries_ and lastChunk_.
 */
#include "event_watcher.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

void Watcher::Start(int fd, bool pipe, EventHandle* event, std::chrono::milliseconds interval) {
  Stop();
  // The stop pipe is what lets Stop break a poll that has no timeout.
  if (fd < 0 || ::pipe(stop_) != 0) return;  // no input: nothing ever arrives
  fd_ = fd;
  pipe_ = pipe;
  event_ = event;
  interval_ = interval;
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
}

void Watcher::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  const char byte = 0;
  // Retried on EINTR: without this byte, a thread blocked in poll would never wake and join would
  // hang.
  while (write(stop_[1], &byte, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  close(stop_[0]);
  close(stop_[1]);
}

void Watcher::Queried(std::optional<Clock::time_point> lastChunk) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++queries_;
    lastChunk_ = lastChunk;
  }
  changed_.notify_all();
}

bool Watcher::AwaitInput(bool* ended) {
  if (pipe_) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    while (poll(p, 2, -1) < 0)
      if (errno != EINTR) return false;
    // A stop wins over input that arrived at the same moment.
    if (p[1].revents != 0) return false;
    *ended = (p[0].revents & POLLIN) == 0;
    return true;
  }
  // A file grows without telling anyone: look at its size now and then.
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    struct stat info;
    // The offset is how far Pull has read, so any size beyond it is unread bytes.
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    if (fstat(fd_, &info) == 0 && at >= 0 && info.st_size > at) return true;
    changed_.wait_for(lock, kFileLook, [this] { return stopping_; });
  }
  return false;
}

void Watcher::Signal() {
  pthread_mutex_lock(&event_->eMutex);
  pthread_cond_signal(&event_->eCondVar);
  pthread_mutex_unlock(&event_->eMutex);
}

void Watcher::Run() {
  for (;;) {
    bool ended = false;
    if (!AwaitInput(&ended)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // A query counted later than this shows that the reader answered the signal.
    const unsigned long seen = queries_;
    lock.unlock();
    Signal();
    if (ended) return;
    lock.lock();
    // With no new query within kResignal, the signal probably found no reader waiting.
    if (!changed_.wait_for(lock, kResignal, [&] { return stopping_ || queries_ != seen; }))
      continue;  // nobody came: say it again
    if (stopping_) return;
    // A query before the next chunk is due moves nothing. With a 100 ms interval, the next signal
    // comes no sooner than 100 ms after the last chunk.
    if (interval_.count() > 0 && lastChunk_) {
      const Clock::time_point next = *lastChunk_ + interval_;
      changed_.wait_until(lock, next, [this] { return stopping_; });
      if (stopping_) return;
    }
  }
}

}  // namespace sim
