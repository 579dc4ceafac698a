#include "platform/win32/command_line_win32.h"

#include <string_view>

namespace platform::win32 {

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      result.action = CommandLine::Action::Help;
      return result;
    }
    if (arg == "--version") {
      result.action = CommandLine::Action::Version;
      return result;
    }
    switch (ZYMUSB::ParseProgramOption(argc, argv, &i, &result.options, &result.error)) {
      case ZYMUSB::OptionParse::Taken:
        continue;
      case ZYMUSB::OptionParse::Error:
        result.action = CommandLine::Action::Error;
        return result;
      case ZYMUSB::OptionParse::NotOurs:
        result.action = CommandLine::Action::Error;
        result.error = "unknown argument: " + std::string(arg);
        return result;
    }
  }
  return result;
}

const char* UsageText() {
  static const std::string text =
      std::string(
          "Usage: zym-usb.exe [--before KEYS] [--after KEYS] [--decimal-point] [--log FILE]\n"
          "                   [--reconnect]\n"
          "Reads the readings of a ZYM instrument from its USB cable and types each\n"
          "one, followed by Enter, into the application that has the keyboard focus.\n"
          "\n") +
      ZYMUSB::OptionsUsageText() +
      "  --help         show this text\n"
      "  --version      show the version\n";
  return text.c_str();
}

}  // namespace platform::win32
