// The command line both platforms share: which argument decides the action,
// how a platform's own arguments get their turn, and what main() prints.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = ZYMUSB::CommandLine::Action;

// A platform with one argument of its own, "--port VALUE".
struct Platform {
  std::string port;
  // "zym-usb" is put in front as argv[0], so a case lists only the real arguments. The callback
  // claims "--port" alone. With a value after it, it reports Taken. At the end of argv it sets the
  // error and reports Error. Anything else is NotOurs and is left to the shared parser.
  ZYMUSB::CommandLine Parse(std::vector<const char*> args, std::string_view otherHelpName = {}) {
    args.insert(args.begin(), "zym-usb");
    return ZYMUSB::ParseCommandLine(
        static_cast<int>(args.size()), args.data(), otherHelpName,
        [this](int argc, const char* const* argv, int* i, std::string* error) {
          if (std::string_view(argv[*i]) != "--port") return ZYMUSB::OptionParse::NotOurs;
          if (*i + 1 >= argc) {
            *error = "--port needs a value";
            return ZYMUSB::OptionParse::Error;
          }
          // ++*i moves the index onto the value, so the parser goes on after it. For {"--port",
          // "COM3"}, i goes from 1 to 2 and port becomes "COM3".
          port = argv[++*i];
          return ZYMUSB::OptionParse::Taken;
        });
  }
};

// One parse: the arguments after argv[0], the name passed as otherHelpName, the expected action,
// and the expected error text ("" when there is none).
struct ActionCase {
  std::vector<const char*> args;
  const char* otherHelpName;
  Action action;
  const char* error;
};

TEST(CommandLine, TheFirstDecidingArgumentWins) {
  // Order decides. "--help --bogus" gives Help, but "--bogus --help" gives Error. "/?" means help
  // only when it is passed as otherHelpName. A value taken by --port or --log is never read as an
  // argument of its own.
  const ActionCase cases[] = {
      {{}, "", Action::Run, ""},
      {{"--help"}, "", Action::Help, ""},
      {{"-h"}, "", Action::Help, ""},
      {{"/?"}, "/?", Action::Help, ""},
      {{"/?"}, "", Action::Error, "unknown argument: /?"},
      {{"--version"}, "", Action::Version, ""},
      {{"--reconnect", "--version", "--bogus"}, "", Action::Version, ""},
      {{"--bogus", "--help"}, "", Action::Error, "unknown argument: --bogus"},
      {{"--help", "--bogus"}, "", Action::Help, ""},
      // A value is never read as an argument of its own.
      {{"--port", "--help"}, "", Action::Run, ""},
      {{"--log", "--version"}, "", Action::Run, ""},
      {{"--port"}, "", Action::Error, "--port needs a value"},
      {{"--reconnect", "--reconnect"}, "", Action::Error, "--reconnect given twice"},
      // A value after an option that takes none.
      {{"--decimal-point", ",."},
       "",
       Action::Error,
       "--decimal-point takes no value, but is followed by \",.\""},
      {{"--reconnect", "yes"},
       "",
       Action::Error,
       "--reconnect takes no value, but is followed by \"yes\""},
      {{"--log", "--reconnect", "x"}, "", Action::Error, "unknown argument: x"},
      {{"--reconnect", "-x"}, "", Action::Error, "unknown argument: -x"},
      // A key string that an unquoted blank split in two.
      {{"--after", "{LEFT", "2}"},
       "",
       Action::Error,
       "unknown argument: 2} (a key string split at a blank? Quote it: '{LEFT 2}')"},
      {{"--before={DOWN", "3}~"},
       "",
       Action::Error,
       "unknown argument: 3}~ (a key string split at a blank? Quote it: '{DOWN 3}~')"},
      {{"--after", "{TAB}", "x"}, "", Action::Error, "unknown argument: x"},
  };
  for (const ActionCase& c : cases) {
    std::string line;
    // Each argument is joined with a leading blank, so a failing case is traced as " --help
    // --bogus".
    for (const char* arg : c.args) line += std::string(" ") + arg;
    SCOPED_TRACE(line);
    // A fresh Platform for each case keeps one case's port from carrying over into the next.
    Platform platform;
    const ZYMUSB::CommandLine parsed = platform.Parse(c.args, c.otherHelpName);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(CommandLine, ProgramAndPlatformArgumentsMix) {
  Platform platform;
  const ZYMUSB::CommandLine parsed =
      platform.Parse({"--decimal-point", "--port", "COM3", "--after={TAB}"});
  EXPECT_EQ(parsed.action, Action::Run);
  EXPECT_EQ(platform.port, "COM3");
  EXPECT_TRUE(parsed.options.decimalPoint);
  EXPECT_EQ(parsed.options.after, "{TAB}");
}

TEST(CommandLine, WithoutPlatformArgumentsTheRestIsUnknown) {
  const char* args[] = {"zym-usb", "--port", "COM3"};
  // With no platform callback, every argument the shared parser does not know, "--port" included,
  // is an error.
  const ZYMUSB::CommandLine parsed = ZYMUSB::ParseCommandLine(3, args, {}, nullptr);
  EXPECT_EQ(parsed.action, Action::Error);
  EXPECT_EQ(parsed.error, "unknown argument: --port");
}

TEST(CommandLine, MainPrintsTheAnswerAndItsExitCode) {
  struct Case {
    Action action;
    std::optional<int> exitCode;
    const char* out;
    const char* err;
  };
  // Help writes the usage text it was given, and Version writes the name and version. Both exit
  // with 0. Run and Error return no exit code and print nothing here.
  const Case cases[] = {
      {Action::Run, std::nullopt, "", ""},
      {Action::Help, 0, "Usage: zym-usb\n", ""},
      {Action::Version, 0, "zym-usb 9.8.7\n", ""},
      // Reported by main() as a start-up fault, with its box.
      {Action::Error, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    ZYMUSB::CommandLine commandLine;
    commandLine.action = c.action;
    if (c.action == Action::Error) commandLine.error = "unknown argument: -x";
    // Both streams are captured, so each case also proves that nothing went to the other stream.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::optional<int> exitCode =
        ZYMUSB::AnswerCommandLine(commandLine, "Usage: zym-usb\n", "9.8.7");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
  }
}

}  // namespace
