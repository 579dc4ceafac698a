// The program's command line on Linux: zym-usb [--device PATH] [--keyboard
// OUTPUT] [--layout LAYOUT[:VARIANT]] [the program's own options] [--help]
// [--version].
// Without arguments the program searches the cable by its description.
#pragma once

#include <string>

#include "app/options.h"

namespace platform::linux_backend {

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  std::string devicePath;  // empty: search by description
  std::string keyboard;    // a name of the table of outputs; empty: chosen at start-up
  std::string layout;      // empty: the keymap of the desktop
  std::string variant;
  ZYMUSB::Options options;  // --before, --after, --decimal-point, --log, --reconnect
  std::string error;        // for Action::Error
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
const char* UsageText();

}  // namespace platform::linux_backend
