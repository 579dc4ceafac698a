#include "platform/linux/keyboard/keyboard_choice.h"

#include <fcntl.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>

#include "platform/linux/keyboard/kwin/kwin_fake_input.h"
#include "platform/linux/keyboard/uinput_output.h"
#include "platform/linux/keyboard/wayland/wayland_keyboard.h"
#include "platform/linux/keyboard/xtest_output.h"

namespace platform::linux_backend {
namespace {

const char* OutputName(OutputKind output) {
  switch (output) {
    case OutputKind::Uinput:
      return "uinput (/dev/uinput)";
    case OutputKind::Wayland:
      return "wayland (the compositor's virtual keyboard)";
    case OutputKind::Kwin:
      return "kwin (KWin's fake input)";
    default:
      return "x11 (XTest)";
  }
}

KeymapPtr NamedKeymap(const KeyboardRequest& request) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return nullptr;
  const xkb_rule_names names = {nullptr, nullptr, request.layout.c_str(), request.variant.c_str(),
                                nullptr};
  KeymapPtr keymap(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  xkb_context_unref(context);
  return keymap;
}

KeymapPtr KeymapFromText(const std::string& text) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (context == nullptr) return nullptr;
  KeymapPtr keymap(xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                              XKB_KEYMAP_COMPILE_NO_FLAGS));
  xkb_context_unref(context);
  return keymap;
}

}  // namespace

KeyboardPlan PlanKeyboard(const KeyboardRequest& request, const KeyboardProbes& probes) {
  KeyboardPlan plan;
  if (request.output == "uinput") {
    plan.output = OutputKind::Uinput;
  } else if (request.output == "wayland") {
    plan.output = OutputKind::Wayland;
  } else if (request.output == "kwin") {
    plan.output = OutputKind::Kwin;
  } else if (request.output == "x11") {
    plan.output = OutputKind::X11;
  } else if (probes.waylandSession()) {
    if (probes.offersVirtualKeyboard()) {
      plan.output = OutputKind::Wayland;
    } else if (probes.uinputOpens()) {
      plan.output = OutputKind::Uinput;
    } else {
      plan.warning =
          "zym-usb: warning: this Wayland compositor offers no virtual keyboard and /dev/uinput "
          "cannot be opened, so readings are typed through XTest: native Wayland windows will "
          "receive nothing, only XWayland ones. To reach every window, give the logged-in user "
          "/dev/uinput with the udev rule installed with zym-usb (README, section \"Wayland\") "
          "and log in again.";
    }
  }
  return plan;
}

std::string KeyboardLine(OutputKind output, const std::string& keymapName,
                         const std::string& keymapSource) {
  return std::string("zym-usb: typing through ") + OutputName(output) + " by the keymap \"" +
         keymapName + "\" (" + keymapSource + ")";
}

std::unique_ptr<LinuxKeyboard> ChooseKeyboard(const KeyboardRequest& request, std::string* error) {
  WaylandSessionPtr session;
  std::string waylandError;
  auto connect = [&] {
    if (!session) session = ConnectWayland(&waylandError);
    return session != nullptr;
  };
  const KeyboardProbes probes = {
      [] {
        const char* display = std::getenv("WAYLAND_DISPLAY");
        return display != nullptr && *display != '\0';
      },
      [&] { return connect() && OffersVirtualKeyboard(*session); },
      [] {
        const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
        return true;
      },
  };
  const KeyboardPlan plan = PlanKeyboard(request, probes);
  if (!plan.warning.empty()) std::fprintf(stderr, "%s\n", plan.warning.c_str());

  KeymapPtr keymap;
  std::uint32_t layout = 0;
  std::string source;
  if (!request.layout.empty()) {
    keymap = NamedKeymap(request);
    source = "--layout " + request.layout + (request.variant.empty() ? "" : ":" + request.variant);
    if (!keymap) {
      *error = "xkbcommon knows no keyboard layout \"" + request.layout +
               (request.variant.empty() ? "" : ":" + request.variant) + "\"";
      return nullptr;
    }
  }

  std::unique_ptr<KeyOutput> output;
  if (plan.output == OutputKind::X11) {
    auto xtest = XTestOutput::Open(nullptr, error);
    if (!xtest) return nullptr;
    if (keymap) {
      xtest->FollowServerKeymap(false);
    } else {
      keymap = xtest->ServerKeymap(&layout);
      source = "the X server's";
    }
    output = std::move(xtest);
  } else {
    // Both type by the compositor's keymap on a Wayland session.
    if (!keymap && connect()) {
      keymap = KeymapFromText(CompositorKeymap(*session));
      if (keymap) source = "the compositor's";
    }
    if (!keymap && plan.output == OutputKind::Uinput) {
      std::string ignored;
      if (auto xtest = XTestOutput::Open(nullptr, &ignored)) {
        keymap = xtest->ServerKeymap(&layout);
        source = "the X server's";
      }
    }
    if (!keymap) {
      *error = std::string("the keymap to type by is unknown") +
               (waylandError.empty() ? "" : " (" + waylandError + ")") +
               ": name it with --layout LAYOUT[:VARIANT]";
      return nullptr;
    }
    if (plan.output == OutputKind::Uinput) {
      output = UinputOutput::Open(error);
    } else if (plan.output == OutputKind::Kwin && connect()) {
      output = OpenKwinFakeInput(std::move(session), error);
    } else if (connect()) {
      char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
      output = OpenVirtualKeyboard(std::move(session), text != nullptr ? text : "", error);
      std::free(text);
    } else {
      *error = "no Wayland compositor to type into: " + waylandError;
    }
    if (!output) return nullptr;
  }
  const char* name = xkb_keymap_layout_get_name(keymap.get(), layout);
  std::fprintf(stderr, "%s\n",
               KeyboardLine(plan.output, name != nullptr ? name : "?", source).c_str());
  return std::make_unique<LinuxKeyboard>(std::move(output), std::move(keymap), layout);
}

}  // namespace platform::linux_backend
