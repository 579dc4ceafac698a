// The reader loop as first designed, for comparison: it asks the terminal how
// many bytes wait (FIONREAD) again and again without ever waiting, reads them
// when there are some, and notes the CLOCK_MONOTONIC time of each carriage
// return it reads. It keeps one processor busy all the time, by design.
//
//   zym-reference-reader TTY [--stamp FILE] [--count N] [--seconds S]
//     ends after N carriage returns or S seconds, whichever comes first
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/tty_line.h"

namespace {

std::int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: zym-reference-reader TTY [--stamp FILE] [--count N] [--seconds S]\n");
    return 2;
  }
  std::string stampPath;
  long count = 0;
  double seconds = 0;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--stamp") {
      stampPath = argv[i + 1];
    } else if (arg == "--count") {
      count = std::atol(argv[i + 1]);
    } else if (arg == "--seconds") {
      seconds = std::atof(argv[i + 1]);
    } else {
      std::fprintf(stderr, "zym-reference-reader: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  const int fd = bench::OpenLine(argv[1]);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }

  std::vector<std::int64_t> stamps;
  stamps.reserve(count > 0 ? static_cast<std::size_t>(count) : 1024);
  const std::int64_t end = seconds > 0 ? NowNs() + static_cast<std::int64_t>(seconds * 1e9) : 0;
  static unsigned char buffer[32768];
  for (;;) {
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) break;  // the line is gone
    if (waiting > 0) {
      const ssize_t n = read(fd, buffer, std::min<std::size_t>(sizeof buffer, waiting));
      if (n <= 0) break;
      const std::int64_t now = NowNs();
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] == '\r') stamps.push_back(now);
      }
      if (count > 0 && static_cast<long>(stamps.size()) >= count) break;
    }
    if (end != 0 && NowNs() >= end) break;
  }

  if (!stampPath.empty()) {
    std::FILE* f = std::fopen(stampPath.c_str(), "w");
    if (f == nullptr) return 1;
    for (std::int64_t t : stamps) std::fprintf(f, "%lld\n", static_cast<long long>(t));
    std::fclose(f);
  }
  return 0;
}
