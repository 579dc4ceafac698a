// Whether there is a desktop to show a window on: Qt ends the process when it
// cannot reach one, so the program asks first and says what to do instead.
#pragma once

#include <string>

namespace platform::linux_backend {

// "" when the X server named by DISPLAY (or, without DISPLAY, the Wayland
// compositor named by WAYLAND_DISPLAY) answers, as Qt would try them;
// otherwise a line for standard error: what is missing and what to do.
// Asked once; the answer is kept.
const std::string& NoDesktop();

}  // namespace platform::linux_backend
