#include "platform/linux/command_line.h"

#include <string_view>

namespace platform::linux_backend {

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  bool haveDevice = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      result.action = CommandLine::Action::Help;
      return result;
    }
    if (arg == "--version") {
      result.action = CommandLine::Action::Version;
      return result;
    }
    if (arg == "--keyboard" || arg.starts_with("--keyboard=")) {
      const bool separate = arg == "--keyboard";
      const std::string_view name =
          separate ? (i + 1 < argc ? std::string_view(argv[++i]) : std::string_view())
                   : arg.substr(11);
      if (name != "wayland" && name != "x11") {
        result.action = CommandLine::Action::Error;
        result.error = "--keyboard needs x11 or wayland";
        return result;
      }
      result.keyboard = name == "wayland" ? "wayland" : "";
      continue;
    }
    std::string_view path;
    if (arg == "--device") {
      if (i + 1 >= argc) {
        result.action = CommandLine::Action::Error;
        result.error = "--device needs the path of a serial device";
        return result;
      }
      path = argv[++i];
    } else if (arg.starts_with("--device=")) {
      path = arg.substr(9);
    } else {
      result.action = CommandLine::Action::Error;
      result.error = "unknown argument: " + std::string(arg);
      return result;
    }
    if (path.empty() || haveDevice) {
      result.action = CommandLine::Action::Error;
      result.error =
          path.empty() ? "--device needs the path of a serial device" : "--device given twice";
      return result;
    }
    result.devicePath = path;
    haveDevice = true;
  }
  return result;
}

const char* UsageText() {
  return "Usage: zym-usb [--device PATH] [--keyboard x11|wayland]\n"
         "Reads the readings of a ZYM instrument from its USB cable and types each\n"
         "one, followed by Enter, into the application that has the keyboard focus.\n"
         "\n"
         "  --device PATH  read from this serial device (for example /dev/ttyUSB0)\n"
         "                 instead of searching for the cable \"ZYM / USB\"\n"
         "  --keyboard x11|wayland\n"
         "                 type through the X server (XTest, the default) or the\n"
         "                 Wayland compositor's virtual keyboard\n"
         "  --help         show this text\n"
         "  --version      show the version\n"
         "\n"
         "Reading the cable needs access to its device: add the user to the\n"
         "group \"dialout\" (sudo usermod -aG dialout $USER) and log in again.\n";
}

}  // namespace platform::linux_backend
