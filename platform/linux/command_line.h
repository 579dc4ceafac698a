// The program's command line on Linux: zym-usb [--device PATH] [--keyboard
// OUTPUT] [--layout LAYOUT[:VARIANT]] [the program's own options] [--help]
// [--version].
// Without arguments the program searches the cable by its description.
#pragma once

#include <string>

#include "app/command_line.h"

namespace platform::linux_backend {

struct CommandLine {
  // The action and the program's own options (--before, --after, ...).
  ZYMUSB::CommandLine common;
  std::string devicePath;  // empty: search by description
  std::string keyboard;    // a name of the table of outputs; empty: chosen at start-up
  std::string layout;      // empty: the keymap of the desktop
  std::string variant;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
const char* UsageText();

}  // namespace platform::linux_backend
