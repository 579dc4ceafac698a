// The log of readings (--log FILE): one line per accepted reading, its local
// time with milliseconds and UTC offset, a semicolon, and the value as the
// panel shows it: 2026-12-17T14:03:27.512+01:00;1,23
#pragma once

#include <string>
#include <string_view>

#include "platform/log_file.h"

namespace ZYMUSB {

std::string LogLine(const platform::LocalTime& time, std::string_view value);

// Opens the log named by --log, if any. A file that cannot be opened shows
// the "Fehler" box naming it, why, and what to do, and ends the process with
// exit code 1.
void OpenReadingLog(const std::string& path);

// The log's path, empty without --log.
const std::string& LogPath();

// No log from now on (a test's fresh start).
void CloseReadingLog();

// Appends the value's line, if there is a log. A write that fails is named in
// one line on standard error; the reading still goes on to be typed.
void LogReading(std::string_view value);

}  // namespace ZYMUSB
