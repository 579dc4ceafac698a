/*
 * Parses, merges, checks and describes the program's own options. ParseProgramOption recognises
 * one option at argv[*i] and records it in the given mask of Options, so a repeat fails. It takes
 * the option's value from after '=' or from the next argument, and SplitOptionArgument does the
 * split. MergeOptions lays one Options over another by that mask, CheckOptions runs the key
 * strings through the SendKey32 checker, and the usage functions build the --help text.
 */
#include "app/options.h"

#include <string_view>

#include "keys/check_key_string.h"

namespace ZYMUSB {

Options ProgramOptions;

namespace {
std::string MissingValue(std::string_view name) {
  if (name == "--log") return "--log needs the path of a file";
  if (name == "--serial") return "--serial needs the serial number of a cable (see --help)";
  return std::string(name) + " needs a key string such as {TAB} or \"\"";
}
}  // namespace

OptionParse ParseProgramOption(int argc, const char* const* argv, int* i, Options* options,
                               std::string* error) {
  // "--after={TAB}" gives the name "--after" and the value "{TAB}"; "--after=" gives an empty
  // value with hasValue set, which a key string accepts.
  const auto [name, given, hasValue] = SplitOptionArgument(argv[*i]);
  std::string_view value = given;

  unsigned bit = 0;
  std::string* target = nullptr;
  if (name == "--before") {
    bit = OptionBefore;
    target = &options->before;
  } else if (name == "--after") {
    bit = OptionAfter;
    target = &options->after;
  } else if (name == "--log") {
    bit = OptionLog;
    target = &options->logPath;
  } else if (name == "--decimal-point") {
    bit = OptionDecimalPoint;
    options->decimalPoint = true;
  } else if (name == "--reconnect") {
    bit = OptionReconnect;
    options->reconnect = true;
  } else if (name == "--serial") {
    bit = OptionSerial;
    target = &options->serial;
  } else {
    return OptionParse::NotOurs;
  }
  // The mask is checked before any value is read, so a repeat fails even when its value differs;
  // the bit stays set when a later step fails.
  if ((options->given & bit) != 0) {
    *error = std::string(name) + " given twice";
    return OptionParse::Error;
  }
  options->given |= bit;

  // Flags have no target, so "--reconnect=yes" is an error, not a value.
  if (target == nullptr) {
    if (hasValue) {
      *error = std::string(name) + " takes no value, but was given \"" + std::string(value) + "\"";
      return OptionParse::Error;
    }
    return OptionParse::Taken;
  }
  if (!hasValue) {
    // The next argument is taken whatever it looks like: "--before --after" stores "--after" as
    // the key string and leaves *i on it.
    if (*i + 1 >= argc) {
      *error = MissingValue(name);
      return OptionParse::Error;
    }
    value = argv[++*i];
  }
  // Only these two refuse an empty value; "" is a valid key string that means no keys.
  if ((name == "--log" || name == "--serial") && value.empty()) {
    *error = MissingValue(name);
    return OptionParse::Error;
  }
  *target = value;
  return OptionParse::Taken;
}

OptionArgument SplitOptionArgument(std::string_view argument) {
  const auto equals = argument.find('=');
  // Only a "--" argument with an '=' is split; "-h" or "--log" alone comes back as a name only.
  if (!argument.starts_with("--") || equals == argument.npos) return {argument, {}, false};
  return {argument.substr(0, equals), argument.substr(equals + 1), true};
}

// Exact names only: ParseCommandLine asks this of an argument already taken, to know whether the
// next one could be a stray value.
bool IsFlagOption(std::string_view argument) {
  return argument == "--decimal-point" || argument == "--reconnect";
}

const char* OptionsUsageText() {
  return "  --after KEYS   the keys typed after each value (default ~, that is\n"
         "                 Enter): {TAB} moves right in a spreadsheet, {DOWN},\n"
         "                 {RIGHT}, ~~, or \"\" for nothing. The value itself is\n"
         "                 always typed as it is.\n"
         "  --before KEYS  the keys typed before each value (default: none)\n"
         "  --decimal-point\n"
         "                 type the decimal comma as a point (1,23 as 1.23);\n"
         "                 the window shows the value as it came\n"
         "  --log FILE     append each reading to FILE, one line each:\n"
         "                 2026-12-17T14:03:27.512+01:00;1,23\n"
         "  --reconnect    wait for a missing or pulled cable (\"Kabel fehlt\")\n"
         "                 instead of ending, and go on once it is back\n"
         "  --serial NUMBER\n"
         "                 read the cable with this serial number. Without it\n"
         "                 zym-usb takes the next \"ZYM / USB\" cable that no\n"
         "                 other program uses, so two instances serve two\n"
         "                 instruments. While several cables are plugged in,\n"
         "                 the window's tooltip shows the serial number of its\n"
         "                 own; on Linux ls /dev/serial/by-id shows every\n"
         "                 cable's (the text between USB_ and -if00)\n";
}

// For example, a lower that names --before and an upper that names --after keep the lower's before
// and take the upper's after, and given becomes 3. A default in upper that it did not name never
// overrides lower.
Options MergeOptions(const Options& lower, const Options& upper) {
  Options merged = lower;
  if ((upper.given & OptionBefore) != 0) merged.before = upper.before;
  if ((upper.given & OptionAfter) != 0) merged.after = upper.after;
  if ((upper.given & OptionLog) != 0) merged.logPath = upper.logPath;
  if ((upper.given & OptionDecimalPoint) != 0) merged.decimalPoint = upper.decimalPoint;
  if ((upper.given & OptionReconnect) != 0) merged.reconnect = upper.reconnect;
  if ((upper.given & OptionSerial) != 0) merged.serial = upper.serial;
  merged.given = lower.given | upper.given;
  return merged;
}

std::string CheckKeyStringOption(const std::string& keys) {
  return SendKey32::CheckKeyString(keys.c_str());
}

// --before is checked first, and the first problem found is returned alone.
std::string CheckOptions(const Options& options) {
  for (const auto& [name, keys] :
       {std::pair<const char*, const std::string&>{"--before", options.before},
        {"--after", options.after}}) {
    const std::string problem = CheckKeyStringOption(keys);
    if (!problem.empty()) return std::string(name) + " \"" + keys + "\": " + problem;
  }
  return "";
}

std::string ComposeUsageText(std::string_view synopsis, std::string_view platformOptions,
                             std::string_view notes) {
  return std::string(synopsis) +
         "Reads the readings of a ZYM instrument from its USB cable and types each\n"
         "one, followed by Enter, into the application that has the keyboard focus.\n"
         "\n" +
         OptionsUsageText() + std::string(platformOptions) +
         "  --help         show this text\n"
         "  --version      show the version\n" +
         std::string(notes);
}

}  // namespace ZYMUSB
