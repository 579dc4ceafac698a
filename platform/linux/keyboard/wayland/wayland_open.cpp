#include "platform/linux/keyboard/wayland/wayland_open.h"

#include "platform/linux/keyboard/default_layout.h"
#include "platform/linux/keyboard/keymaps.h"
#include "platform/linux/keyboard/wayland/wayland_keyboard.h"

namespace platform::linux_backend {

namespace {

// The compositor's keymap when it sends one, else the system's default layout.
bool FindOwnKeymap(OutputContext& context, OpenedOutput* opened, std::string* error) {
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

}  // namespace

bool OffersVirtualKeyboardHere(OutputContext& context) {
  WaylandSession* session = context.Wayland();
  return session != nullptr && OffersVirtualKeyboard(*session);
}

OpenedOutput OpenWayland(OutputContext& context, std::string* error) {
  OpenedOutput opened;
  if (!ChooseKeymap(context, &opened,
                    [&](OpenedOutput* own) { return FindOwnKeymap(context, own, error); }))
    return {};
  WaylandSessionPtr session = context.TakeWayland();
  if (!session) {
    *error = "no Wayland compositor to type into: " + context.WaylandError();
    return {};
  }
  opened.output = OpenVirtualKeyboard(std::move(session), KeymapText(opened.keymap.get()), error);
  // The keyboard is the program's own: nobody else presses or locks it.
  return opened.output ? std::move(opened) : OpenedOutput{};
}

}  // namespace platform::linux_backend
