// When the X server goes away the program cannot show anything any more: it
// says so on standard error and ends with exit code 1 at once, without running
// exit handlers that could wait for the reader thread.
#pragma once

namespace platform::linux_backend {

[[noreturn]] void X11ConnectionLost();

// Makes Xlib call X11ConnectionLost on a broken connection, for every display
// of the process, and reports protocol errors of the keyboard's connection
// (protocol_errors.h). Call again after a library has installed its own handlers.
void InstallX11ConnectionLostHandler();

}  // namespace platform::linux_backend
