#include "platform/linux/keyboard/output_table.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/linux/keyboard/default_layout.h"
#include "platform/linux/keyboard/keymaps.h"
#include "platform/linux/keyboard/kwin/kwin_fake_input.h"
#include "platform/linux/keyboard/mutter/gnome_input_sources.h"
#include "platform/linux/keyboard/mutter/mutter_remote_desktop.h"
#include "platform/linux/keyboard/portal/portal.h"
#include "platform/linux/keyboard/receiver_keymap.h"
#include "platform/linux/keyboard/uinput_output.h"
#include "platform/linux/keyboard/xtest_output.h"

namespace platform::linux_backend {

namespace {

bool OffersVirtualKeyboardHere(OutputContext& context) {
  WaylandSession* session = context.Wayland();
  return session != nullptr && OffersVirtualKeyboard(*session);
}

// The virtual keyboard uploads its own keymap: --layout's, else the
// compositor's when it sends one, else the system's default layout.
bool FindOwnKeymap(OutputContext& context, OpenedOutput* opened, std::string* error) {
  if (const NamedKeymap* named = context.Named()) {
    TakeNamedKeymap(*named, opened);
    return true;
  }
  if (WaylandSession* session = context.Wayland()) {
    opened->keymap = KeymapFromText(CompositorKeymap(*session));
    if (opened->keymap) {
      opened->keymapSource = "the compositor's";
      return true;
    }
  }
  const DefaultLayout fallback = SystemDefaultLayout();
  opened->keymap = KeymapFromNames(fallback.layout, fallback.variant);
  if (!opened->keymap) {
    *error = "xkbcommon knows no keyboard layout \"" +
             LayoutName(fallback.layout, fallback.variant) + "\" (" + fallback.from + ")";
    return false;
  }
  opened->keymapSource = "zym-usb's own: the compositor sends none; " + fallback.from;
  return true;
}

OpenedOutput OpenWayland(OutputContext& context, std::string* error) {
  OpenedOutput opened;
  if (!FindOwnKeymap(context, &opened, error)) return {};
  WaylandSessionPtr session = context.TakeWayland();
  if (!session) {
    *error = "no Wayland compositor to type into: " + context.WaylandError();
    return {};
  }
  opened.output = OpenVirtualKeyboard(std::move(session), KeymapText(opened.keymap.get()), error);
  // The keyboard is the program's own: nobody else presses or locks it.
  return opened.output ? std::move(opened) : OpenedOutput{};
}

OpenedOutput OpenMutter(OutputContext& context, std::string* error) {
  ReceiverKeymap keymap;
  OpenedOutput opened;
  if (!keymap.Listen(context, error)) return {};
  opened.output = OpenMutterRemoteDesktop(context, error);
  if (!opened.output || !keymap.Complete(context, &opened, error)) return {};
  // GNOME switches between its input sources inside the compositor's keymap.
  if (opened.followKeymap && opened.receiver) {
    if (std::unique_ptr<GnomeInputSources> sources = GnomeInputSources::Follow())
      opened.receiver =
          FollowInputSources(std::move(opened.receiver),
                             KeymapPtr(xkb_keymap_ref(opened.keymap.get())), std::move(sources));
  }
  return opened;
}

bool UinputOpens(OutputContext&) {
  const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

OpenedOutput OpenUinput(OutputContext& context, std::string* error) {
  ReceiverKeymap keymap;
  OpenedOutput opened;
  if (!keymap.Listen(context, error)) return {};
  opened.output = UinputOutput::Open(error);
  if (!opened.output || !keymap.Complete(context, &opened, error)) return {};
  return opened;
}

// XTest's receiver is the X server, which reports its keymap, locks and keys.
OpenedOutput OpenXTest(OutputContext& context, std::string* error) {
  std::shared_ptr<XTestOutput> xtest = XTestOutput::Open(nullptr, error);
  if (!xtest) return {};
  OpenedOutput opened;
  if (const NamedKeymap* named = context.Named()) {
    TakeNamedKeymap(*named, &opened);
  } else {
    opened.keymap = xtest->ServerKeymap(&opened.layout);
    opened.keymapSource = "the X server's";
  }
  opened.output = xtest;
  opened.receiver = std::move(xtest);
  return opened;
}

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
