// The log seam: a file that readings are appended to, and the local time they
// are stamped with. POSIX and Win32 realize it; tests use a fake.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A moment in local time, with the offset of local time from UTC then.
struct LocalTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int utcOffsetMinutes = 0;  // +60 for UTC+01:00
};

class LogFile {
 public:
  virtual ~LogFile() = default;
  // Opens the file for appending, creating it if missing, never truncating
  // it. False with the reason (the system's text) in *reason.
  virtual bool Open(const std::string& path, std::string* reason) = 0;
  // Appends the line and the platform's line end in one write, so that a
  // process killed at any moment leaves whole lines. A write that failed is
  // taken back as far as it went; the next call opens the file again first.
  // False with the reason in *reason.
  virtual bool AppendLine(std::string_view line, std::string* reason) = 0;
  // The local time now.
  virtual LocalTime Now() = 0;
  // A path or a reason of the system as the program's texts show it, in its
  // code page: Windows' own; on Linux, UTF-8 turned into it.
  virtual std::string Shown(const std::string& systemText) { return systemText; }
};

// The log in use, set once at start-up (or by a test); null until then.
LogFile* Log();
void SetLog(LogFile* log);

}  // namespace platform
