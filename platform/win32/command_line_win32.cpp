/*
 * Fits the shared command-line parser and usage text to Windows, with /? as a help switch and the
 * program's option synopsis.
 */
#include "platform/win32/command_line_win32.h"

#include <string>

namespace platform::win32_backend {

ZYMUSB::CommandLine ParseCommandLine(int argc, const char* const* argv) {
  return ZYMUSB::ParseCommandLine(argc, argv, "/?", nullptr);
}

const char* UsageText() {
  // Composed on the first call only; the static string keeps the returned pointer valid until the
  // process ends.
  static const std::string text = ZYMUSB::ComposeUsageText(
      "Usage: zym-usb.exe [--before KEYS] [--after KEYS] [--decimal-point] [--log FILE]\n"
      "                   [--reconnect] [--serial NUMBER]\n",
      "", "");
  return text.c_str();
}

}  // namespace platform::win32_backend
