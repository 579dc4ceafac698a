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

// The same for a log named by the saved settings: a file that cannot be
// opened is shown in the box, and the program goes on without a log.
void OpenSavedReadingLog(const std::string& path);

// Switches the log to path while the program runs: the new file is opened
// before the old one is let go, so that no reading is lost between them.
// Empty: no log from now on. False with *reason (the system's text) when the
// new file cannot be opened; the old one then stays in use.
bool SwitchReadingLog(const std::string& path, std::string* reason);

// The log's path, empty without a log.
const std::string& LogPath();

// No log from now on (a test's fresh start).
void CloseReadingLog();

// Appends the value's line, if there is a log. A write that fails is named in
// one line on standard error; the reading still goes on to be typed.
void LogReading(std::string_view value);

}  // namespace ZYMUSB
