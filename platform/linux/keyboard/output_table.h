// The keyboard outputs of Linux as one table, in the order of the automatic
// choice on a Wayland session. --keyboard, --help, the choice, the start-up
// line and the warning all read it. A new output is one folder of its own
// (its KeyOutput, its probe and its open) and one row here.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/linux/keyboard/key_output.h"
#include "platform/linux/keyboard/output_context.h"

namespace platform::linux_backend {

struct OutputEntry {
  const char* name;         // what --keyboard takes
  const char* description;  // in the start-up line: "typing through <description>"
  const char* help;         // its lines in --help, after the name
  // Whether it is there to be chosen on a Wayland session (asked only when
  // the choice gets to it); nullptr: always, the last resort.
  bool (*available)(OutputContext& context);
  // Opens the output with its receiver and keymap; no output, with the
  // reason in *error, when it fails.
  OpenedOutput (*open)(OutputContext& context, std::string* error);
};

// Every output, in the order of the choice on a Wayland session; the last
// one, XTest, is the one without Wayland.
std::span<const OutputEntry> KeyboardOutputs();
// The entry of a name; nullptr for none.
const OutputEntry* FindKeyboardOutput(const std::string& name);

}  // namespace platform::linux_backend
