// A protocol error on the keyboard's own X connection (a request the server
// refused) must not end the program: Xlib's default handler calls exit() while
// the reader thread runs. It is written to standard error, with the request
// and the error code, and the keystroke goes on. Errors of other connections
// go to the handler that was there before (Qt's, once Qt has one).
#pragma once

struct _XDisplay;

namespace platform::linux_backend {

// From the connection's first request on.
void ReportProtocolErrorsOf(_XDisplay* keyboardDisplay);
// Installs the handler again after a library has installed its own.
void InstallX11ErrorHandler();

}  // namespace platform::linux_backend
