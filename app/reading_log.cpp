/*
 * Formats each reading as a timestamped line and appends it to the platform's log file while
 * logging is on. The two file-scope values, logging and logPath, are set together when a path
 * opens, at start or by a switch, and CloseReadingLog clears them together. LogReading checks only
 * logging. An empty path at start leaves logging off and shows no box.
 */
#include "app/reading_log.h"

#include <cstdio>
#include <cstdlib>

#include "platform/application.h"
#include "platform/windows_1252.h"

namespace ZYMUSB {
namespace {
bool logging = false;
std::string logPath;

void Digits(std::string* out, int value, int width) {
  char text[12];
  // %0*d pads with zeros to the given width, so 7 at width 2 gives 07, and a wider value keeps all
  // its digits.
  std::snprintf(text, sizeof text, "%0*d", width, value);
  out->append(text);
}

// A value is any four bytes from the cable: one holding the separator or a
// quote is quoted, so that it stays one field of the record.
std::string Field(std::string_view value) {
  // Quoting happens only when needed, and each quote inside is doubled: a"b becomes "a""b".
  if (value.find_first_of(";\"") == std::string_view::npos) return std::string(value);
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

std::string LogLine(const platform::LocalTime& t, std::string_view value) {
  std::string line;
  line.reserve(40);
  Digits(&line, t.year, 4);
  line += '-';
  Digits(&line, t.month, 2);
  line += '-';
  Digits(&line, t.day, 2);
  line += 'T';
  Digits(&line, t.hour, 2);
  line += ':';
  Digits(&line, t.minute, 2);
  line += ':';
  Digits(&line, t.second, 2);
  line += '.';
  Digits(&line, t.millisecond, 3);
  // The sign comes from the offset and the hours and minutes from its size: -90 minutes gives
  // -01:30, and 60 gives +01:00.
  const int offset = std::abs(t.utcOffsetMinutes);
  line += t.utcOffsetMinutes < 0 ? '-' : '+';
  Digits(&line, offset / 60, 2);
  line += ':';
  Digits(&line, offset % 60, 2);
  line += ';';
  line += Field(value);
  return line;
}

namespace {
// Opens the log at start; false when the box has been shown.
bool OpenAtStart(const std::string& path, const char* mend) {
  // With no path named, this is a success that leaves logging off.
  if (path.empty()) return true;
  std::string reason;
  if (!platform::Log()->Open(path, &reason)) {
    platform::LogFile& log = *platform::Log();
    const std::string text = platform::Ansi("Die Protokolldatei ") + log.Shown(path) +
                             platform::Ansi(" lässt sich nicht öffnen: ") + log.Shown(reason);
    platform::ShowErrorBox(text.c_str(), platform::Ansi(mend).c_str());
    return false;
  }
  logPath = path;
  logging = true;
  return true;
}
}  // namespace

void OpenReadingLog(const std::string& path) {
  // The process ends with exit code 1 only after the box has been shown; an empty path or an
  // opened file returns.
  if (!OpenAtStart(path, "Den Ordner anlegen oder mit --log eine andere Datei wählen."))
    platform::App().EndProcess(1);
}

void OpenSavedReadingLog(const std::string& path) {
  OpenAtStart(path,
              "zym-usb läuft ohne Protokoll weiter: den Ordner anlegen oder unter "
              "„Einstellungen…“ eine andere Datei wählen.");
}

bool SwitchReadingLog(const std::string& path, std::string* reason) {
  if (path.empty()) {
    CloseReadingLog();
    return true;
  }
  // When the file is already in use, nothing is reopened.
  if (path == logPath) return true;
  if (!platform::Log()->Open(path, reason)) return false;
  logPath = path;
  logging = true;
  return true;
}

const std::string& LogPath() {
  return logPath;
}

void CloseReadingLog() {
  logging = false;
  logPath.clear();
}

void LogReading(std::string_view value) {
  if (!logging) return;
  platform::LogFile& log = *platform::Log();
  std::string reason;
  // A failed write leaves logging on, so the next reading tries the file again.
  if (!log.AppendLine(LogLine(log.Now(), value), &reason)) {
    std::fprintf(stderr, "zym-usb: --log %s: the reading %.*s was not written: %s\n",
                 logPath.c_str(), static_cast<int>(value.size()), value.data(), reason.c_str());
    std::fflush(stderr);
  }
}

}  // namespace ZYMUSB
