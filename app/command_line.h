// The command line both platforms share: --help (-h), --version and the
// program's own options; each platform adds its own arguments through a hook
// and writes its own usage text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/options.h"

namespace ZYMUSB {

struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  Options options;
  std::string error;  // for Action::Error
};

// Looks at argv[*i], an argument that is neither --help, --version nor one of
// the program's options: as ParseProgramOption does, Taken with *i moved onto
// its last argument, Error with *error, NotOurs for an unknown argument.
using PlatformArgument =
    std::function<OptionParse(int argc, const char* const* argv, int* i, std::string* error)>;

// The first of --help, -h or otherHelpName ("/?" on Windows; empty: none) and
// --version wins over what follows it; the first error ends the parse.
CommandLine ParseCommandLine(int argc, const char* const* argv, std::string_view otherHelpName,
                             const PlatformArgument& platformArgument);

// What main() does before anything starts: --help's text or the version on
// standard output, exit code 0, and no box: who asks for them reads a
// terminal. nullopt when the program is to run or the command line has an
// error, which main() reports as a start-up fault once it can show a box
// (CommandLineFault).
std::optional<int> AnswerCommandLine(const CommandLine& commandLine, const char* usageText,
                                     const char* version);

}  // namespace ZYMUSB
