// The program's command line on Windows: zym-usb.exe [the program's own
// options] [--help] [--version], as a shortcut's target line gives it.
#pragma once

#include <string>

#include "app/options.h"

namespace platform::win32 {

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  ZYMUSB::Options options;
  std::string error;  // for Action::Error
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
const char* UsageText();

}  // namespace platform::win32
