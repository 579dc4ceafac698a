#include "platform/linux/keyboard/keyboard_choice.h"

#include <xkbcommon/xkbcommon.h>

#include <cstdio>

#include "platform/linux/keyboard/keymaps.h"

namespace platform::linux_backend {

KeyboardPlan PlanKeyboard(const KeyboardRequest& request,
                          const std::function<bool()>& waylandSession,
                          const std::function<bool(const OutputEntry&)>& available) {
  const auto outputs = KeyboardOutputs();
  KeyboardPlan plan;
  if (!request.output.empty()) {
    plan.output = FindKeyboardOutput(request.output);
    return plan;
  }
  plan.output = &outputs.back();
  if (!waylandSession()) return plan;
  for (const OutputEntry& entry : outputs) {
    if (entry.available == nullptr || available(entry)) {
      plan.output = &entry;
      break;
    }
  }
  if (plan.output->available == nullptr) {
    std::string tried;
    for (const OutputEntry& entry : outputs) {
      if (entry.available == nullptr) continue;
      tried += std::string(tried.empty() ? "" : ", ") + entry.name;
    }
    plan.warning =
        "zym-usb: warning: no keyboard output for native Wayland windows is available (" + tried +
        "), so readings are typed through " + plan.output->description +
        ": native Wayland windows will receive nothing, only XWayland ones. To reach "
        "every window, give the logged-in user /dev/uinput with the udev rule "
        "installed with zym-usb (README, section \"Wayland\") and log in again.";
  }
  return plan;
}

const OutputEntry* FallBackToPortal(const KeyboardRequest& request, const OutputEntry& failed,
                                    const std::function<bool(const OutputEntry&)>& available) {
  const OutputEntry* portal = FindKeyboardOutput("portal");
  if (!request.output.empty() || portal == nullptr || &failed >= portal) return nullptr;
  return available(*portal) ? portal : nullptr;
}

std::string KeyboardLine(const OutputEntry& output, const std::string& keymapName,
                         const std::string& keymapSource) {
  return std::string("zym-usb: typing through ") + output.description + " by the keymap \"" +
         keymapName + "\" (" + keymapSource + ")";
}

std::unique_ptr<LinuxKeyboard> ChooseKeyboard(const KeyboardRequest& request, std::string* error) {
  NamedKeymap named;
  if (!request.layout.empty()) {
    named.name = LayoutName(request.layout, request.variant);
    named.keymap = KeymapFromNames(request.layout, request.variant);
    if (!named.keymap) {
      *error = "xkbcommon knows no keyboard layout \"" + named.name + "\"";
      return nullptr;
    }
  }
  OutputContext context(std::move(named));
  const auto available = [&](const OutputEntry& entry) { return entry.available(context); };
  const KeyboardPlan plan = PlanKeyboard(request, OutputContext::WaylandSessionHere, available);
  if (plan.output == nullptr) {
    *error = "no keyboard output \"" + request.output + "\"";
    return nullptr;
  }
  if (!plan.warning.empty()) std::fprintf(stderr, "%s\n", plan.warning.c_str());

  const OutputEntry* output = plan.output;
  OpenedOutput opened = output->open(context, error);
  if (!opened.output) {
    output = FallBackToPortal(request, *output, available);
    if (output == nullptr) return nullptr;
    std::fprintf(stderr,
                 "zym-usb: %s cannot type here (%s); typing through the desktop portal instead\n",
                 plan.output->name, error->c_str());
    error->clear();
    opened = output->open(context, error);
    if (!opened.output) return nullptr;
  }
  if (!opened.keymap) {
    *error = "the keymap to type by is unknown: name it with --layout LAYOUT[:VARIANT]";
    return nullptr;
  }

  const char* name = xkb_keymap_layout_get_name(opened.keymap.get(), opened.layout);
  std::fprintf(stderr, "%s\n",
               KeyboardLine(*output, name != nullptr ? name : "?", opened.keymapSource).c_str());
  return std::make_unique<LinuxKeyboard>(std::move(opened));
}

}  // namespace platform::linux_backend
