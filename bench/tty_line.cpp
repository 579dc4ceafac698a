/*
 * Opens a terminal line raw at 4800 baud 8N1 without flow control, then empties its input queue;
 * if any setting fails, the descriptor is closed and -1 returned.
 */
#include "bench/tty_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace bench {
namespace {

bool SetLine(int fd) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  cfsetispeed(&tio, B4800);
  cfsetospeed(&tio, B4800);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  // With VMIN and VTIME both zero, a read returns at once with whatever is queued, possibly
  // nothing.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &tio) == 0 && tcflush(fd, TCIFLUSH) == 0;
}

}  // namespace

int OpenLine(const char* path) {
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!SetLine(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace bench
