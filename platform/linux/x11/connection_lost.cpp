/*
 * Ends the process when Xlib reports a broken X connection, naming the DISPLAY variable on
 * standard error.
 */
#include "platform/linux/x11/connection_lost.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/linux/x11/protocol_errors.h"

namespace platform::linux_backend {
namespace {

int OnIoError(Display*) {
  X11ConnectionLost();
}

}  // namespace

void X11ConnectionLost() {
  const char* display = std::getenv("DISPLAY");
  std::fprintf(stderr, "zym-usb: the connection to the X server %s was lost\n",
               display != nullptr ? display : "");
  std::fflush(stdout);
  std::fflush(stderr);
  // _exit skips exit handlers and does not flush stdio, hence the two flushes before it.
  _exit(1);
}

void InstallX11ConnectionLostHandler() {
  XSetIOErrorHandler(OnIoError);
  InstallX11ErrorHandler();
}

}  // namespace platform::linux_backend
