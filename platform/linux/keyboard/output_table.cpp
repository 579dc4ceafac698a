#include "platform/linux/keyboard/output_table.h"

#include "platform/linux/keyboard/kwin/kwin_fake_input.h"
#include "platform/linux/keyboard/mutter/mutter_open.h"
#include "platform/linux/keyboard/mutter/mutter_remote_desktop.h"
#include "platform/linux/keyboard/portal/portal.h"
#include "platform/linux/keyboard/uinput/uinput_open.h"
#include "platform/linux/keyboard/wayland/wayland_open.h"
#include "platform/linux/keyboard/xtest/xtest_open.h"

namespace platform::linux_backend {

namespace {

const OutputEntry kOutputs[] = {
    {"wayland", "wayland (the compositor's virtual keyboard)",
     "the compositor's virtual keyboard protocol\n"
     "(sway and other wlroots compositors)",
     OffersVirtualKeyboardHere, OpenWayland},
    {"mutter", "mutter (GNOME's remote desktop)",
     "Mutter's remote desktop on the session bus\n"
     "(GNOME)",
     MutterRemoteDesktopOffered, OpenMutter},
    {"kwin", "kwin (KWin's fake input)",
     "KWin's fake input protocol (KDE Plasma; needs\n"
     "zym-usb's installed menu entry)",
     KwinFakeInputOffered, OpenKwinFakeInput},
    {"portal", "portal (the desktop portal's remote desktop)", kPortalHelp, PortalOffered,
     OpenPortal},
    {"uinput", "uinput (/dev/uinput)",
     "a virtual keyboard of the kernel (/dev/uinput):\n"
     "every window (needs the installed udev rule)",
     UinputOpens, OpenUinput},
    {"x11", "x11 (XTest)", "XTest: X11 and XWayland windows (without Wayland)", nullptr, OpenXTest},
};

}  // namespace

std::span<const OutputEntry> KeyboardOutputs() {
  return kOutputs;
}

const OutputEntry* FindKeyboardOutput(const std::string& name) {
  for (const OutputEntry& entry : kOutputs) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

}  // namespace platform::linux_backend
