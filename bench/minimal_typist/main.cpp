// The fewest steps from a reading's carriage return to its key: one thread
// that sleeps in poll() on the line and, at each carriage return it reads,
// sends Return through the output at once. A floor for zym-usb's latency
// through the same output, which also frames the line, hands it to its main
// thread and types the reading by the layout.
//
//   zym-minimal-typist x11|wayland|mutter|kwin TTY COUNT
//     the output is opened before the line, so that the simulated
//     instrument's wait for the open also waits for the output
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/minimal_typist/key_sender.h"
#include "bench/tty_line.h"

int main(int argc, char** argv) {
  const std::string output = argc == 4 ? argv[1] : "";
  std::unique_ptr<bench::KeySender> (*open)(std::string*) =
      output == "x11"       ? bench::OpenXTestSender
      : output == "wayland" ? bench::OpenVirtualKeyboardSender
      : output == "mutter"  ? bench::OpenMutterSender
      : output == "kwin"    ? bench::OpenKwinSender
                            : nullptr;
  if (open == nullptr) {
    std::fprintf(stderr, "usage: zym-minimal-typist x11|wayland|mutter|kwin TTY COUNT\n");
    return 2;
  }
  std::string error;
  const std::unique_ptr<bench::KeySender> sender = open(&error);
  if (!sender) {
    std::fprintf(stderr, "zym-minimal-typist: %s\n", error.c_str());
    return 1;
  }
  const int fd = bench::OpenLine(argv[2]);
  if (fd < 0) {
    std::perror(argv[2]);
    return 1;
  }
  const long count = std::atol(argv[3]);
  char buffer[4096];
  for (long typed = 0; typed < count;) {
    pollfd line = {fd, POLLIN, 0};
    if (poll(&line, 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) break;  // the line is gone
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\r') continue;
      sender->SendReturn();
      ++typed;
    }
  }
  sender->Finish();
  return 0;
}
