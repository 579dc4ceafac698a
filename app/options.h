// The program's own options, the same on every platform: what is typed before
// and after each value, the decimal point, the log of readings, and waiting
// for a missing cable, and which cable. Each platform's main() parses them with
// ParseProgramOption and checks them with CheckOptions before Main runs.
#pragma once

#include <string>
#include <string_view>

namespace ZYMUSB {

struct Options {
  std::string before;         // key string typed before each value (SendKeys syntax)
  std::string after = "~";    // key string typed after each value: Enter
  bool decimalPoint = false;  // the value's decimal comma is typed as a point
  std::string logPath;        // empty: no log
  bool reconnect = false;     // a missing or pulled cable is waited for
  std::string serial;         // the cable's serial number; empty: the next free cable
  unsigned given = 0;         // the options named so far, each at most once (OptionBit)
};

// One bit of Options::given for each option.
enum OptionBit : unsigned {
  OptionBefore = 1,
  OptionAfter = 2,
  OptionLog = 4,
  OptionDecimalPoint = 8,
  OptionReconnect = 16,
  OptionSerial = 32,  // for this run alone: no saved setting
};

// lower with every option that upper names taken from upper; given is both's.
Options MergeOptions(const Options& lower, const Options& upper);

// Set before Main runs; only read afterwards.
extern Options ProgramOptions;

enum class OptionParse { Taken, NotOurs, Error };

// Looks at argv[*i]: one of the options above, as "--NAME VALUE" or
// "--NAME=VALUE" (a key string may be empty). Taken: stored into options and
// *i moved onto its last argument. Error: *error says what is wrong.
OptionParse ParseProgramOption(int argc, const char* const* argv, int* i, Options* options,
                               std::string* error);

// One argument split as "--NAME=VALUE": the name before the first '=' and the
// value after it. Any other argument is all name, without a value.
struct OptionArgument {
  std::string_view name;
  std::string_view value;
  bool hasValue = false;
};
OptionArgument SplitOptionArgument(std::string_view argument);

// --decimal-point and --reconnect, the options that take no value.
bool IsFlagOption(std::string_view argument);

// The lines of --help for these options.
const char* OptionsUsageText();

// The whole of --help: the platform's synopsis, what the program does, these
// options, the platform's own options, --help and --version, and the
// platform's closing notes.
std::string ComposeUsageText(std::string_view synopsis, std::string_view platformOptions,
                             std::string_view notes);

// Checks the key strings with the keyboard in use, as SendKeys would read
// them: "" when they are fine, else one line naming the option, its key
// string and what is wrong.
std::string CheckOptions(const Options& options);

// The same for one key string: "" when it is fine, else what is wrong with it.
std::string CheckKeyStringOption(const std::string& keys);

}  // namespace ZYMUSB
