// The log of readings on Windows: a file opened for appending only
// (FILE_APPEND_DATA), one WriteFile per line ending in CR LF, and the local
// time of the system's time zone.
#pragma once

#include "platform/log_file.h"

namespace platform::win32_backend {

class Win32LogFile : public LogFile {
 public:
  bool Open(const std::string& path, std::string* reason) override;
  bool AppendLine(std::string_view line, std::string* reason) override;
  LocalTime Now() override;

 private:
  std::string path_;
  void* file_ = nullptr;  // HANDLE
  bool reopen_ = false;   // the last write failed: open the file again first
};

}  // namespace platform::win32_backend
