/*
 * Finds out once whether a window can be shown: X11 is tried when DISPLAY is set, otherwise
 * Wayland when WAYLAND_DISPLAY is set, each by opening and at once closing a connection. NoDesktop
 * returns an empty string when one answered, or a message that says what is missing and where to
 * start the program instead.
 */
#include "platform/linux/application/desktop_check.h"

#include <X11/Xlib.h>
#include <wayland-client.h>

#include <cstdlib>

namespace platform::linux_backend {
namespace {

constexpr char kStartThere[] =
    "start zym-usb on a desktop you are logged in to (from its menu or a terminal there)";

std::string Check() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // DISPLAY wins over WAYLAND_DISPLAY; a set DISPLAY that does not answer fails without trying
  // Wayland.
  if (x != nullptr && *x != '\0') {
    if (Display* display = XOpenDisplay(x)) {
      XCloseDisplay(display);
      return "";
    }
    return std::string("zym-usb: no window can be shown: the X display \"") + x +
           "\" (DISPLAY) does not answer: " + kStartThere +
           ", or set DISPLAY to an X server that runs (and XAUTHORITY to its key)";
  }
  if (wayland != nullptr && *wayland != '\0') {
    if (wl_display* display = wl_display_connect(nullptr)) {
      wl_display_disconnect(display);
      return "";
    }
    return std::string("zym-usb: no window can be shown: the Wayland compositor \"") + wayland +
           "\" (WAYLAND_DISPLAY, in XDG_RUNTIME_DIR) does not answer: " + kStartThere +
           ", or set WAYLAND_DISPLAY to a compositor that runs";
  }
  return std::string(
             "zym-usb: no window can be shown: neither DISPLAY nor WAYLAND_DISPLAY is set, so "
             "there is no desktop here: log in to a desktop and ") +
         kStartThere + "; from elsewhere, set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to it";
}

}  // namespace

const std::string& NoDesktop() {
  // Computed on the first call only; later calls return the same answer even if the environment
  // has changed since.
  static const std::string answer = Check();
  return answer;
}

}  // namespace platform::linux_backend
