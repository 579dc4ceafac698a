// The log of readings on Linux: a file opened with O_APPEND, one write(2) per
// line, and the local time from the C library's time zone (TZ).
#pragma once

#include "platform/log_file.h"

namespace platform::linux_backend {

class PosixLogFile : public LogFile {
 public:
  bool Open(const std::string& path, std::string* reason) override;
  bool AppendLine(std::string_view line, std::string* reason) override;
  LocalTime Now() override;
  std::string Shown(const std::string& systemText) override;

 private:
  std::string path_;
  int fd_ = -1;
  bool reopen_ = false;  // the last write failed: open the file again first
};

}  // namespace platform::linux_backend
