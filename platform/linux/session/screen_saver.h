// The screensaver interfaces that tell whether the screen is locked: GNOME's
// and freedesktop's, under the same method and signal names.
#pragma once

#include <systemd/sd-bus.h>

namespace platform::linux_backend {

struct ScreenSaver {
  const char* service;  // also the interface
  const char* path;
};

inline constexpr ScreenSaver GnomeScreenSaver{"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"};
inline constexpr ScreenSaver FreedesktopScreenSaver{"org.freedesktop.ScreenSaver",
                                                    "/org/freedesktop/ScreenSaver"};

// GetActive: true when the saver answered, with its answer in *active.
bool AskScreenSaverActive(sd_bus* bus, const ScreenSaver& saver, bool* active);

}  // namespace platform::linux_backend
