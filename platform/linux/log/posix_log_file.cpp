#include "platform/linux/log/posix_log_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "platform/windows_1252.h"

namespace platform::linux_backend {

std::string PosixLogFile::Shown(const std::string& systemText) {
  return Ansi(systemText);
}

bool PosixLogFile::Open(const std::string& path, std::string* reason) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  path_ = path;
  reopen_ = false;
  return true;
}

bool PosixLogFile::AppendLine(std::string_view line, std::string* reason) {
  // A removed stick that is back, or a file moved away: the next reading
  // after a failure goes to the file of that name again.
  if (reopen_ && !Open(path_, reason)) return false;
  std::string record(line);
  record += '\n';
  ssize_t written;
  do {
    written = write(fd_, record.data(), record.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(record.size())) return true;

  *reason = written < 0 ? std::strerror(errno) : "the disk is full";
  if (written > 0) {
    // A full disk took part of the line: take it back, so that the file
    // holds whole lines only and the next one does not run on from it.
    const off_t end = lseek(fd_, 0, SEEK_END);
    if (end >= written && ftruncate(fd_, end - written) != 0) {
    }
  }
  reopen_ = true;
  return false;
}

LocalTime PosixLogFile::Now() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  LocalTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  t.utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
  return t;
}

}  // namespace platform::linux_backend
