#include "platform/linux/keyboard/wayland/hangup_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/linux/keyboard/wayland/wayland_session.h"

namespace platform::linux_backend {

void HangupWatch::Start(int fd, std::string name) {
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) return;
  watcher_ = std::thread([this, fd, name = std::move(name)] {
    std::array<pollfd, 2> fds = {pollfd{fd, 0, 0}, pollfd{stopPipe_[0], POLLIN, 0}};
    while (poll(fds.data(), fds.size(), -1) < 0 && errno == EINTR) {
    }
    if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) WaylandConnectionLost(name);
  });
}

void HangupWatch::Stop() {
  if (watcher_.joinable()) {
    const char stop = 0;
    if (write(stopPipe_[1], &stop, 1) < 0) {
    }
    watcher_.join();
  }
  for (int& fd : stopPipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace platform::linux_backend
