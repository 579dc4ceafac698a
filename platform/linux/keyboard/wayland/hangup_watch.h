// Between readings an output sends nothing, so a compositor that goes away
// would not be noticed until the next one: a thread waits for the
// connection's socket to hang up and then ends the program as for any lost
// compositor. It reads nothing, so it never competes with the output's own
// round trips.
#pragma once

#include <string>
#include <thread>

namespace platform::linux_backend {

class HangupWatch {
 public:
  HangupWatch() = default;
  HangupWatch(const HangupWatch&) = delete;
  HangupWatch& operator=(const HangupWatch&) = delete;
  ~HangupWatch() { Stop(); }

  // Watches fd, the connection to the compositor called name.
  void Start(int fd, std::string name);
  // Ends the watch without a word; for an output that is closed.
  void Stop();

 private:
  int stopPipe_[2] = {-1, -1};
  std::thread watcher_;
};

}  // namespace platform::linux_backend
