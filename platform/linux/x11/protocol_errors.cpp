/*
 * Routes Xlib protocol errors: those of the watched keyboard display are printed and ignored, and
 * the rest go to whatever handler was installed before.
 */
#include "platform/linux/x11/protocol_errors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace platform::linux_backend {
namespace {

std::atomic<Display*> watched{nullptr};
XErrorHandler previous = nullptr;

int OnError(Display* display, XErrorEvent* event) {
  // Another display's error goes to the earlier handler, or is ignored when there was none.
  if (display != watched.load()) return previous != nullptr ? previous(display, event) : 0;
  char name[80] = "";
  XGetErrorText(display, event->error_code, name, sizeof name);
  std::fprintf(stderr,
               "zym-usb: the X server refused a request of the keyboard: request %d.%d, error %d "
               "(%s)\n",
               event->request_code, event->minor_code, event->error_code, name);
  return 0;
}

}  // namespace

void ReportProtocolErrorsOf(_XDisplay* keyboardDisplay) {
  watched = keyboardDisplay;
  InstallX11ErrorHandler();
}

void InstallX11ErrorHandler() {
  const XErrorHandler before = XSetErrorHandler(OnError);
  // OnError is never recorded as previous, so installing it again cannot make OnError call itself
  // forever.
  if (before != OnError) previous = before;
}

}  // namespace platform::linux_backend
