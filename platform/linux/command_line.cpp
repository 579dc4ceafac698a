/*
 * Parses the Linux command line by handing the three platform options (--device, --keyboard,
 * --layout) to the shared parser through a callback that writes straight into the result being
 * built. For a run, it then converts the --before and --after key strings from UTF-8 to
 * Windows-1252, and it refuses --device together with --serial. These checks read what the shared
 * parse filled in, so they must come after it. UsageText composes the help text, with the keyboard
 * outputs listed from their table.
 */
#include "platform/linux/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/linux/keyboard/output_table.h"
#include "platform/windows_1252.h"

namespace platform::linux_backend {
namespace {

// "x11, uinput, wayland, ...": the names of the table of outputs.
std::string OutputNames() {
  // The separator goes before every name but the first: with outputs x11 and uinput, the loop
  // yields "x11", then "x11, uinput".
  std::string names;
  for (const OutputEntry& entry : KeyboardOutputs())
    names += std::string(names.empty() ? "" : ", ") + entry.name;
  return names;
}

// Each output's help lines, the name before the first, the rest under it.
std::string OutputHelp() {
  std::string help;
  for (const OutputEntry& entry : KeyboardOutputs()) {
    std::string name = std::string("                   ") + entry.name;
    // Pads the indented name with spaces to column 28, where every line of help text begins; the
    // lines after the first are indented with 28 spaces to match.
    name.resize(28, ' ');
    std::string_view lines = entry.help;
    bool first = true;
    while (!lines.empty()) {
      const auto end = lines.find('\n');
      help += (first ? name : std::string(28, ' ')) + std::string(lines.substr(0, end)) + "\n";
      first = false;
      // A last line without a newline ends the loop here; a trailing newline leaves an empty view,
      // which also ends it, so no blank line is added.
      lines = end == lines.npos ? std::string_view() : lines.substr(end + 1);
    }
  }
  return help;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  bool haveDevice = false;
  // --NAME VALUE or --NAME=VALUE, each at most once.
  const auto platformArgument = [&](int count, const char* const* args, int* i,
                                    std::string* error) {
    // given is the text after '=', and hasValue tells whether there was an '=' at all.
    const auto [name, given, hasValue] = ZYMUSB::SplitOptionArgument(args[*i]);
    std::string_view value = given;
    std::string* target = nullptr;
    std::string needs;
    if (name == "--device") {
      target = &result.devicePath;
      needs = "--device needs the path of a serial device";
    } else if (name == "--keyboard") {
      target = &result.keyboard;
      needs = "--keyboard needs one of " + OutputNames();
    } else if (name == "--layout") {
      target = &result.layout;
      needs = "--layout needs a keyboard layout such as de or de:nodeadkeys";
    } else {
      return ZYMUSB::OptionParse::NotOurs;
    }
    // Only in the --NAME VALUE form is the next argument taken, and advancing *i makes the shared
    // parser skip it; "--layout=" keeps its empty value and is refused below.
    if (!hasValue && *i + 1 < count) value = args[++*i];
    if (value.empty()) {
      *error = needs;
      return ZYMUSB::OptionParse::Error;
    }
    // A filled field means the option came before; haveDevice records --device on its own.
    if (!target->empty() || (target == &result.devicePath && haveDevice)) {
      *error = std::string(name) + " given twice";
      return ZYMUSB::OptionParse::Error;
    }
    *target = value;
    if (target == &result.devicePath) haveDevice = true;
    // The name is stored first and then checked against the table of outputs; an unknown name gets
    // the same message, which lists the valid names.
    if (target == &result.keyboard && FindKeyboardOutput(*target) == nullptr) {
      *error = needs;
      return ZYMUSB::OptionParse::Error;
    }
    if (target == &result.layout) {
      // The value is split at the first colon: "de:nodeadkeys" gives layout de and variant
      // nodeadkeys, "de" gives an empty variant, and ":x" leaves an empty layout, which is
      // refused.
      const auto colon = value.find(':');
      result.layout = value.substr(0, colon);
      result.variant = colon == value.npos ? "" : value.substr(colon + 1);
      if (result.layout.empty()) {
        *error = needs;
        return ZYMUSB::OptionParse::Error;
      }
    }
    return ZYMUSB::OptionParse::Taken;
  };
  // The shared parser calls the lambda for each argument; for any other name the lambda returns
  // NotOurs.
  result.common = ZYMUSB::ParseCommandLine(argc, argv, {}, platformArgument);
  ZYMUSB::CommandLine& common = result.common;
  if (common.action == ZYMUSB::CommandLine::Action::Run) {
    // A terminal and a desktop entry hand over UTF-8; the key strings are
    // typed from the program's code page.
    for (const auto& [name, keys] :
         {std::pair<const char*, std::string*>{"--before", &common.options.before},
          {"--after", &common.options.after}}) {
      const Windows1252Text converted = Windows1252FromUtf8(*keys);
      if (converted.refused.empty()) {
        *keys = converted.text;
        continue;
      }
      common.action = ZYMUSB::CommandLine::Action::Error;
      common.error = std::string(name) + " \"" + *keys + "\": ";
      // A refused code point of 0 marks a byte that is not valid UTF-8, as opposed to a character
      // that Windows-1252 lacks.
      if (converted.refusedCodePoint == 0) {
        common.error += "the byte " + converted.refused + " is not UTF-8 text";
      } else {
        char codePoint[16];
        // %04X pads to at least four hex digits, so code point 0x3B1 prints as "U+03B1"; 16 bytes
        // hold "U+", eight digits and the terminator.
        std::snprintf(codePoint, sizeof codePoint, "U+%04X",
                      static_cast<unsigned>(converted.refusedCodePoint));
        common.error += std::string("the character ") + codePoint + " \"" + converted.refused +
                        "\" cannot be typed: zym-usb types the characters of Windows-1252";
      }
      // Only the first refused string is reported.
      break;
    }
  }
  // This check runs only while the action is still Run, so a conversion error found above is kept.
  if (common.action == ZYMUSB::CommandLine::Action::Run && !result.devicePath.empty() &&
      !common.options.serial.empty()) {
    common.action = ZYMUSB::CommandLine::Action::Error;
    common.error = "--device and --serial name the cable twice: give one of them";
  }
  // The error is shown in the box, whose texts are in the code page.
  common.error = Ansi(common.error);
  return result;
}

const char* UsageText() {
  // The function-local static is composed on the first call, so the returned pointer stays valid
  // for the rest of the run.
  static const std::string text = ZYMUSB::ComposeUsageText(
      "Usage: zym-usb [--device PATH] [--keyboard OUTPUT] [--layout LAYOUT[:VARIANT]]\n"
      "               [--before KEYS] [--after KEYS] [--decimal-point] [--log FILE]\n"
      "               [--reconnect] [--serial NUMBER]\n",
      "  --device PATH  read from this serial device (for example /dev/ttyUSB0)\n"
      "                 instead of searching for the cable \"ZYM / USB\"\n"
      "  --keyboard OUTPUT\n"
      "                 type through this output instead of the one chosen at\n"
      "                 start-up (on Wayland the first of these that is\n"
      "                 available, in this order):\n" +
          OutputHelp() +
          "  --layout LAYOUT[:VARIANT]\n"
          "                 type by this keyboard layout (for example de or\n"
          "                 de:nodeadkeys) instead of the desktop's\n",
      "\n"
      "In a shell, quote each key string (--after '{TAB}'): unquoted, ~ becomes the\n"
      "home folder and {LEFT 2} two arguments.\n"
      "\n"
      "Reading the cable needs access to its device: the udev rules installed\n"
      "with zym-usb give it to the user at the seat; without them, add the user\n"
      "to the group \"dialout\" (sudo usermod -aG dialout $USER) and log in again.\n");
  return text.c_str();
}

}  // namespace platform::linux_backend
