#include "sim/pty_instrument/pty_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace sim {
namespace {

void SleepMs(long ms) {
  const timespec pause{ms / 1000, (ms % 1000) * 1000000};
  nanosleep(&pause, nullptr);
}

}  // namespace

std::string PtyLine::Open() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return std::string("posix_openpt: ") + std::strerror(errno);
  if (grantpt(master_) != 0 || unlockpt(master_) != 0)
    return std::string("grantpt/unlockpt: ") + std::strerror(errno);
  const char* name = ptsname(master_);
  if (name == nullptr) return std::string("ptsname: ") + std::strerror(errno);
  slavePath_ = name;

  // Raw, so that nothing the instrument sends is echoed, translated or held
  // back for a line; the settings stay with the terminal when we let go of it.
  const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return "cannot open " + slavePath_ + ": " + std::strerror(errno);
  termios t;
  if (tcgetattr(slave, &t) == 0) {
    cfmakeraw(&t);
    cfsetispeed(&t, B4800);
    cfsetospeed(&t, B4800);
    t.c_cflag |= CLOCAL | CREAD;
    tcsetattr(slave, TCSANOW, &t);
  }
  // From this close on the master reports a hang-up until a reader opens the slave.
  close(slave);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Packet mode: the master is told when the reader flushes its receive
  // queue. Only from here on: our own open and close above count for nothing.
  int on = 1;
  if (ioctl(master_, TIOCPKT, &on) != 0) return std::string("TIOCPKT: ") + std::strerror(errno);
  return "";
}

bool PtyLine::ReaderPresent() {
  pollfd p{master_, 0, 0};
  poll(&p, 1, 0);
  return (p.revents & POLLHUP) == 0;
}

bool PtyLine::WaitForReader(const volatile std::sig_atomic_t* stop) {
  while (!*stop) {
    if (ReaderPresent()) {
      readerSeen_ = true;
      return true;
    }
    SleepMs(1);
  }
  return false;
}

bool PtyLine::WaitForReceivePurge(const volatile std::sig_atomic_t* stop) {
  while (!*stop) {
    if (ReaderLeft()) return false;
    pollfd p{master_, POLLIN | POLLPRI, 0};
    if (poll(&p, 1, 20) <= 0 || (p.revents & (POLLIN | POLLPRI)) == 0) continue;
    // A packet: its first byte is the status, a set of flags, or
    // TIOCPKT_DATA (0) before what the reader wrote, which is not read.
    char packet[256];
    const ssize_t n = read(master_, packet, sizeof packet);
    if (n >= 1 && (packet[0] & TIOCPKT_FLUSHREAD) != 0) return true;
  }
  return false;
}

bool PtyLine::ReaderLeft() {
  const bool present = ReaderPresent();
  if (present) readerSeen_ = true;
  return readerSeen_ && !present;
}

bool PtyLine::Write(const char* bytes, std::size_t count, const volatile std::sig_atomic_t* stop) {
  while (count > 0) {
    if (*stop) return false;
    const ssize_t n = write(master_, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    // The buffer is full: the reader is behind, or nobody has opened the slave yet.
    if (ReaderLeft()) return false;
    pollfd p{master_, POLLOUT, 0};
    poll(&p, 1, 20);
    if ((p.revents & POLLOUT) == 0) SleepMs(5);
  }
  return true;
}

void PtyLine::Close() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

}  // namespace sim
