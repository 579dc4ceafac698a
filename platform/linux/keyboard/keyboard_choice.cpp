#include "platform/linux/keyboard/keyboard_choice.h"

#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/keyboard/default_layout.h"
#include "platform/linux/keyboard/wayland/compositor_keymap.h"
#include "platform/linux/keyboard/xtest_output.h"

namespace platform::linux_backend {
namespace {

// How long an output that types by the compositor's keymap waits for the
// compositor to send one: a seat gains its keyboard, and sends the keymap,
// once the output's own device has joined it.
constexpr std::chrono::milliseconds kKeymapWait{3000};

KeymapPtr NamedKeymap(const std::string& layout, const std::string& variant) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return nullptr;
  const xkb_rule_names names = {nullptr, nullptr, layout.c_str(), variant.c_str(), nullptr};
  KeymapPtr keymap(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  xkb_context_unref(context);
  return keymap;
}

KeymapPtr KeymapFromText(const std::string& text) {
  if (text.empty()) return nullptr;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return nullptr;
  KeymapPtr keymap(xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                              XKB_KEYMAP_COMPILE_NO_FLAGS));
  xkb_context_unref(context);
  return keymap;
}

std::string LayoutName(const std::string& layout, const std::string& variant) {
  return layout + (variant.empty() ? "" : ":" + variant);
}

bool WaylandSessionHere() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display != nullptr && *display != '\0';
}

// The keymap an output that uploads its own types by: the compositor's when
// it sends one, else the system's default layout.
bool FindOwnKeymap(OutputContext& context, std::string* error) {
  if (WaylandSession* session = context.Wayland()) {
    context.keymap = KeymapFromText(CompositorKeymap(*session));
    if (context.keymap) {
      context.keymapSource = "the compositor's";
      return true;
    }
  }
  const DefaultLayout fallback = SystemDefaultLayout();
  context.keymap = NamedKeymap(fallback.layout, fallback.variant);
  if (!context.keymap) {
    *error = "xkbcommon knows no keyboard layout \"" +
             LayoutName(fallback.layout, fallback.variant) + "\" (" + fallback.from + ")";
    return false;
  }
  context.keymapSource = "zym-usb's own: the compositor sends none; " + fallback.from;
  return true;
}

}  // namespace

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

std::string KeyboardLine(const OutputEntry& output, const std::string& keymapName,
                         const std::string& keymapSource) {
  return std::string("zym-usb: typing through ") + output.description + " by the keymap \"" +
         keymapName + "\" (" + keymapSource + ")";
}

std::unique_ptr<LinuxKeyboard> ChooseKeyboard(const KeyboardRequest& request, std::string* error) {
  OutputContext context;
  const KeyboardPlan plan = PlanKeyboard(
      request, WaylandSessionHere, [&](const OutputEntry& e) { return e.available(context); });
  if (plan.output == nullptr) {
    *error = "no keyboard output \"" + request.output + "\"";
    return nullptr;
  }
  const OutputEntry& entry = *plan.output;
  if (!plan.warning.empty()) std::fprintf(stderr, "%s\n", plan.warning.c_str());

  if (!request.layout.empty()) {
    context.keymap = NamedKeymap(request.layout, request.variant);
    context.keymapNamed = true;
    context.keymapSource = "--layout " + LayoutName(request.layout, request.variant);
    if (!context.keymap) {
      *error = "xkbcommon knows no keyboard layout \"" +
               LayoutName(request.layout, request.variant) + "\"";
      return nullptr;
    }
  } else if (entry.keymap == KeymapSource::Own && !FindOwnKeymap(context, error)) {
    return nullptr;
  }

  // The compositor's keymap is watched from before the output's device joins
  // the seat: that may be what gives the seat its keyboard.
  std::shared_ptr<CompositorKeymapWatch> watch;
  if (entry.keymap == KeymapSource::Compositor && !context.keymapNamed && WaylandSessionHere()) {
    watch = WatchCompositorKeymap(error);
    if (!watch) return nullptr;
  }

  std::shared_ptr<KeyOutput> output = entry.open(context, error);
  if (!output) return nullptr;

  if (entry.keymap == KeymapSource::Compositor) {
    if (watch) {
      context.receiver = watch;
      if (!context.keymap) {
        context.keymap = watch->WaitForKeymap(kKeymapWait, &context.layout);
        context.keymapSource = "the compositor's";
      }
      if (!context.keymap) {
        *error = "the Wayland compositor sent no keymap to type by within " +
                 std::to_string(kKeymapWait.count() / 1000) +
                 " s: name it with --layout LAYOUT[:VARIANT]";
        return nullptr;
      }
    } else if (!context.keymapNamed) {
      // Without Wayland the keys reach the X server: its keymap is the one.
      std::shared_ptr<XTestOutput> server = XTestOutput::Open(nullptr, error);
      if (!server) return nullptr;
      context.keymap = server->ServerKeymap(&context.layout);
      context.keymapSource = "the X server's";
      context.receiver = server;
    }
  }
  if (!context.keymap) {
    *error = "the keymap to type by is unknown: name it with --layout LAYOUT[:VARIANT]";
    return nullptr;
  }

  const char* name = xkb_keymap_layout_get_name(context.keymap.get(), context.layout);
  std::fprintf(stderr, "%s\n",
               KeyboardLine(entry, name != nullptr ? name : "?", context.keymapSource).c_str());
  return std::make_unique<LinuxKeyboard>(std::move(output), std::move(context.receiver),
                                         std::move(context.keymap), context.layout,
                                         !context.keymapNamed);
}

}  // namespace platform::linux_backend
