// Prints the CLOCK_MONOTONIC time (ns) at which a top-level window of the
// given name is mapped, then ends; for the time from a program's start to its
// window shown. Prints "ready" first, once it watches the screen.
//
//   zym-bench-mapwatch NAME
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstdio>
#include <cstring>

namespace {

long long NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

bool Named(Display* display, Window window, const char* name) {
  char* title = nullptr;
  if (XFetchName(display, window, &title) == 0 || title == nullptr) return false;
  const bool same = std::strcmp(title, name) == 0;
  XFree(title);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zym-bench-mapwatch NAME\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "zym-bench-mapwatch: cannot open the display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && Named(display, event.xmap.window, argv[1])) {
      std::printf("%lld\n", NowNs());
      return 0;
    }
  }
}
