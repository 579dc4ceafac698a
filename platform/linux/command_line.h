// The program's command line: zym-usb [--device PATH] [--keyboard OUTPUT]
// [--layout LAYOUT[:VARIANT]] [--help] [--version].
// Without arguments the program searches the cable by its description.
#pragma once

#include <string>

namespace platform::linux_backend {

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  std::string devicePath;  // empty: search by description
  std::string keyboard;    // a name of the table of outputs; empty: chosen at start-up
  std::string layout;      // empty: the keymap of the desktop
  std::string variant;
  std::string error;  // for Action::Error
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
const char* UsageText();

}  // namespace platform::linux_backend
