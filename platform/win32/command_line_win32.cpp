#include "platform/win32/command_line_win32.h"

#include <string>

namespace platform::win32 {

ZYMUSB::CommandLine ParseCommandLine(int argc, const char* const* argv) {
  return ZYMUSB::ParseCommandLine(argc, argv, "/?", nullptr);
}

const char* UsageText() {
  static const std::string text =
      std::string(
          "Usage: zym-usb.exe [--before KEYS] [--after KEYS] [--decimal-point] [--log FILE]\n"
          "                   [--reconnect] [--serial NUMBER]\n"
          "Reads the readings of a ZYM instrument from its USB cable and types each\n"
          "one, followed by Enter, into the application that has the keyboard focus.\n"
          "\n") +
      ZYMUSB::OptionsUsageText() +
      "  --help         show this text\n"
      "  --version      show the version\n";
  return text.c_str();
}

}  // namespace platform::win32
