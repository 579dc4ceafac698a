// Which keyboard output the program types through on Linux, chosen once at
// start-up from the table of outputs: --keyboard names it; otherwise on a
// Wayland session the first output of the table that is available, ending
// with XTest, which reaches X11 (XWayland) windows only; without Wayland
// XTest. A direct output that the desktop refuses at its open gives way to
// the portal.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/keyboard/linux_keyboard.h"
#include "platform/linux/keyboard/output_table.h"

namespace platform::linux_backend {

struct KeyboardRequest {
  std::string output;  // --keyboard: a name of the table; empty: choose
  std::string layout;  // --layout LAYOUT[:VARIANT]; empty: the receiver's keymap
  std::string variant;
};

struct KeyboardPlan {
  const OutputEntry* output = nullptr;
  // On a Wayland session where no output for native Wayland windows is
  // available: the names of those tried, as "wayland, mutter, ..."; output is
  // then the last resort. Empty otherwise.
  std::string unreached;
};

// The choice itself over the table. request.output must be empty or a name of
// the table. waylandSession and available are asked only when the choice
// gets to them.
KeyboardPlan PlanKeyboard(const KeyboardRequest& request,
                          const std::function<bool()>& waylandSession,
                          const std::function<bool(const OutputEntry&)>& available);
// After the automatic choice's output failed to open: the portal, where that
// output is one of the direct ones before it in the table (a desktop that
// refuses zym-usb its own door) and the portal is available; else nullptr.
// Never after --keyboard, which decides alone.
const OutputEntry* FallBackToPortal(const KeyboardRequest& request, const OutputEntry& failed,
                                    const std::function<bool(const OutputEntry&)>& available);
// The line on standard error that names the output and the keymap.
std::string KeyboardLine(const OutputEntry& output, const std::string& keymapName,
                         const std::string& keymapSource);

// Chooses, opens the output and finds the keymap, says so on standard
// error; nullptr with the reason in *error. *unreached (where given) gets the
// plan's unreached, whether the last resort opened or not: the caller tells
// the user, who sees no native Wayland window receive a key.
std::unique_ptr<LinuxKeyboard> ChooseKeyboard(const KeyboardRequest& request, std::string* error,
                                              std::string* unreached = nullptr);
// The line ChooseKeyboard said, without the program's name ("typing through
// ..."); empty before.
const std::string& ChosenKeyboardLine();

}  // namespace platform::linux_backend
