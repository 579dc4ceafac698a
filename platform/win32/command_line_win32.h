// The program's command line on Windows: zym-usb.exe [the program's own
// options] [--help] [--version], as a shortcut's target line gives it; /? is
// --help too.
#pragma once

#include "app/command_line.h"

namespace platform::win32_backend {

ZYMUSB::CommandLine ParseCommandLine(int argc, const char* const* argv);
const char* UsageText();

}  // namespace platform::win32_backend
