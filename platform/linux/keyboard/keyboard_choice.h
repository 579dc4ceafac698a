// Which keyboard output the program types through on Linux, chosen once at
// start-up, in this one place: --keyboard names it; otherwise on a Wayland
// session the compositor's virtual keyboard where it offers one, else uinput
// where /dev/uinput opens, else XTest with a warning; without Wayland XTest.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/keyboard/linux_keyboard.h"

namespace platform::linux_backend {

enum class OutputKind { X11, Uinput, Wayland, Kwin };

struct KeyboardRequest {
  std::string output;  // --keyboard: "x11", "uinput", "wayland"; empty: choose
  std::string layout;  // --layout LAYOUT[:VARIANT]; empty: the receiver's keymap
  std::string variant;
};

// What the machine offers, each asked only when the choice gets to it.
struct KeyboardProbes {
  std::function<bool()> waylandSession;         // $WAYLAND_DISPLAY names a compositor
  std::function<bool()> offersVirtualKeyboard;  // it offers zwp_virtual_keyboard_manager_v1
  std::function<bool()> uinputOpens;            // /dev/uinput can be opened for writing
};

struct KeyboardPlan {
  OutputKind output = OutputKind::X11;
  std::string warning;  // a line for standard error, or empty
};

// The choice itself. request.output must be empty or one of the three names.
KeyboardPlan PlanKeyboard(const KeyboardRequest& request, const KeyboardProbes& probes);
// The line on standard error that names the output and the keymap.
std::string KeyboardLine(OutputKind output, const std::string& keymapName,
                         const std::string& keymapSource);

// Chooses, opens the output and reads the keymap, says so on standard error;
// nullptr with the reason in *error.
std::unique_ptr<LinuxKeyboard> ChooseKeyboard(const KeyboardRequest& request, std::string* error);

}  // namespace platform::linux_backend
