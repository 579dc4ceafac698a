// The id the desktop knows zym-usb by: its menu entry's name without
// ".desktop", and what it registers with the desktop portal. Its windows
// keep the app_id zym-usb, which the entry's StartupWMClass names (window
// rules that users wrote for it go on matching). The install rule names the entry by
// ZYM_APPLICATION_ID in platform/linux/desktop.cmake, which must say the same.
#pragma once

namespace platform::linux_backend {

inline constexpr const char* kApplicationId = "io.github.zym_usb.ZymUsb";

}  // namespace platform::linux_backend
