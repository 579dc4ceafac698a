/*
 * Parses argv left to right into a CommandLine and answers --help and --version before anything
 * starts. --help, -h, the platform's other help name or --version ends the parse at once with that
 * action. Every other argument goes to the program's options, then to the platform hook, and the
 * first error ends the parse. For an unknown argument, the message tries to say why it came,
 * judging from the argument just before it. AnswerCommandLine prints the help text or the version
 * for those two actions and gives exit code 0, and nullopt otherwise.
 */
#include "app/command_line.h"

#include <cstdio>

namespace ZYMUSB {

CommandLine ParseCommandLine(int argc, const char* const* argv, std::string_view otherHelpName,
                             const PlatformArgument& platformArgument) {
  CommandLine result;
  int flagAt = 0;  // where the last option that takes no value stood
  int keysAt = 0;  // where the value of the last --before or --after stood
  const std::string* keys = nullptr;
  // Starts after the program name; a parser that takes a separate value moves i onto it, so the
  // loop's increment skips that value.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h" || (!otherHelpName.empty() && arg == otherHelpName)) {
      result.action = CommandLine::Action::Help;
      return result;
    }
    if (arg == "--version") {
      result.action = CommandLine::Action::Version;
      return result;
    }
    // The program's options are tried first; the platform hook sees only what they do not claim.
    OptionParse parse = ParseProgramOption(argc, argv, &i, &result.options, &result.error);
    if (parse == OptionParse::NotOurs && platformArgument)
      parse = platformArgument(argc, argv, &i, &result.error);
    switch (parse) {
      case OptionParse::Taken:
        if (IsFlagOption(arg)) flagAt = i;
        if (arg.starts_with("--before") || arg.starts_with("--after")) {
          // With "--after {LEFT" the parser has moved i onto "{LEFT", so an unknown argument at
          // keysAt + 1 may be the rest of that key string.
          keysAt = i;
          keys = arg.starts_with("--before") ? &result.options.before : &result.options.after;
        }
        continue;
      case OptionParse::Error:
        result.action = CommandLine::Action::Error;
        return result;
      // An unknown argument ends the parse. The message gets a hint when the argument right before
      // it explains it: a flag that takes no value, or a key string cut after an unclosed brace.
      case OptionParse::NotOurs:
        result.action = CommandLine::Action::Error;
        // "--decimal-point ,.": a value for an option that takes none.
        if (!arg.starts_with("-") && flagAt > 0 && flagAt == i - 1) {
          result.error = std::string(argv[i - 1]) + " takes no value, but is followed by \"" +
                         std::string(arg) + "\"";
        } else if (keys != nullptr && keysAt == i - 1 && keys->rfind('{') != std::string::npos &&
                   keys->find('}', keys->rfind('{')) == std::string::npos) {
          // --after {LEFT 2} in a shell: the blank split the key string.
          result.error = "unknown argument: " + std::string(arg) + " (a key string split at a " +
                         "blank? Quote it: '" + *keys + " " + std::string(arg) + "')";
        } else {
          result.error = "unknown argument: " + std::string(arg);
        }
        return result;
    }
  }
  return result;
}

std::optional<int> AnswerCommandLine(const CommandLine& commandLine, const char* usageText,
                                     const char* version) {
  switch (commandLine.action) {
    case CommandLine::Action::Help:
      std::fputs(usageText, stdout);
      return 0;
    case CommandLine::Action::Version:
      std::printf("zym-usb %s\n", version);
      return 0;
    case CommandLine::Action::Error:
    case CommandLine::Action::Run:
      break;
  }
  return std::nullopt;
}

}  // namespace ZYMUSB
