// The settings file's text: one small INI, the same on every platform and
// readable by a person. Comments (; or #), blank lines, CR LF or LF, a UTF-8
// byte order mark; a section [zym-usb]; one option a line, named as on the
// command line without its dashes:
//
//   [zym-usb]
//   after = {TAB}
//   decimal-point = yes
//   log = /home/lab/readings.csv
//
// A value may be quoted ("" is the empty key string, " x " keeps its blanks).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

namespace ZYMUSB {

struct SettingsFault {
  std::size_t line = 0;  // from 1
  std::string what;
};

struct ParsedSettings {
  // The options the file names (Options::given); key strings in the
  // program's code page, the log's path as UTF-8.
  Options options;
  // The line of each option that the file names, by OptionBit's position.
  std::size_t lineOf[5] = {};
  // Each line that could not be read; what it would have set is not set.
  std::vector<SettingsFault> faults;
};

// Never fails as a whole: whatever can be read of the text is.
ParsedSettings ParseSettings(std::string_view text);

// The file for the options that options.given names, each line ending in
// lineEnd; read back by ParseSettings to the same options.
std::string FormatSettings(const Options& options, std::string_view lineEnd);

// The position of an option's bit (OptionBefore: 0), for lineOf.
std::size_t OptionIndex(OptionBit bit);

// The option's name in the file: "after", "decimal-point", ...
const char* SettingName(OptionBit bit);

}  // namespace ZYMUSB
