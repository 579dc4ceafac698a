#include "platform/linux/keyboard/output_table.h"

#include <fcntl.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

#include "platform/linux/keyboard/kwin/kwin_fake_input.h"
#include "platform/linux/keyboard/mutter/mutter_remote_desktop.h"
#include "platform/linux/keyboard/uinput_output.h"
#include "platform/linux/keyboard/xtest_output.h"

namespace platform::linux_backend {

namespace {

bool OffersVirtualKeyboardHere(OutputContext& context) {
  WaylandSession* session = context.Wayland();
  return session != nullptr && OffersVirtualKeyboard(*session);
}

std::shared_ptr<KeyOutput> OpenWayland(OutputContext& context, std::string* error) {
  WaylandSessionPtr session = context.TakeWayland();
  if (!session) {
    *error = "no Wayland compositor to type into: " + context.WaylandError();
    return nullptr;
  }
  char* text = xkb_keymap_get_as_string(context.keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
  std::shared_ptr<KeyOutput> output =
      OpenVirtualKeyboard(std::move(session), text != nullptr ? text : "", error);
  std::free(text);
  return output;
}

bool UinputOpens(OutputContext&) {
  const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::shared_ptr<KeyOutput> OpenUinput(OutputContext&, std::string* error) {
  return UinputOutput::Open(error);
}

// XTest's receiver is the X server, which reports its keymap, locks and keys.
std::shared_ptr<KeyOutput> OpenXTest(OutputContext& context, std::string* error) {
  std::shared_ptr<XTestOutput> xtest = XTestOutput::Open(nullptr, error);
  if (!xtest) return nullptr;
  if (!context.keymap) {
    context.keymap = xtest->ServerKeymap(&context.layout);
    context.keymapSource = "the X server's";
  }
  context.receiver = xtest;
  return xtest;
}

const OutputEntry kOutputs[] = {
    {"wayland", "wayland (the compositor's virtual keyboard)",
     "the compositor's virtual keyboard protocol\n"
     "(sway and other wlroots compositors)",
     KeymapSource::Own, OffersVirtualKeyboardHere, OpenWayland},
    {"mutter", "mutter (GNOME's remote desktop)",
     "Mutter's remote desktop on the session bus\n"
     "(GNOME)",
     KeymapSource::Compositor, MutterRemoteDesktopOffered, OpenMutterRemoteDesktop},
    {"kwin", "kwin (KWin's fake input)",
     "KWin's fake input protocol (KDE Plasma; needs\n"
     "the installed zym-usb.desktop)",
     KeymapSource::Output, KwinFakeInputOffered, OpenKwinFakeInput},
    {"uinput", "uinput (/dev/uinput)",
     "a virtual keyboard of the kernel (/dev/uinput):\n"
     "every window (needs the installed udev rule)",
     KeymapSource::Compositor, UinputOpens, OpenUinput},
    {"x11", "x11 (XTest)", "XTest: X11 and XWayland windows (without Wayland)",
     KeymapSource::XServer, nullptr, OpenXTest},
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
