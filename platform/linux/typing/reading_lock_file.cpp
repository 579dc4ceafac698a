#include "platform/linux/typing/reading_lock_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::linux_backend {

ReadingLockFile::ReadingLockFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) path_ = DefaultPath();
}

ReadingLockFile::~ReadingLockFile() {
  if (fd_ >= 0) close(fd_);
}

std::string ReadingLockFile::DefaultPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return "";
  return std::string(runtime) + "/zym-usb-typing.lock";
}

// Opened at the first reading and kept: a reading pays no open. The runtime
// directory is the user's own; the file is not followed through a link.
bool ReadingLockFile::OpenOnce() {
  if (fd_ >= 0) return true;
  if (tried_) return false;
  tried_ = true;
  if (path_.empty()) {
    std::fputs(
        "zym-usb: XDG_RUNTIME_DIR is not set: readings are typed without the lock that keeps "
        "them apart from another zym-usb's\n",
        stderr);
    std::fflush(stderr);
    return false;
  }
  fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    std::fprintf(stderr,
                 "zym-usb: %s: %s: readings are typed without the lock that keeps them apart "
                 "from another zym-usb's\n",
                 path_.c_str(), std::strerror(errno));
    std::fflush(stderr);
    return false;
  }
  return true;
}

void ReadingLockFile::Acquire() {
  if (depth_++ > 0 || !OpenOnce()) return;
  // Sleeps in the kernel until the holder lets go or dies.
  while (flock(fd_, LOCK_EX) != 0)
    if (errno != EINTR) return;
  held_ = true;
}

void ReadingLockFile::Release() {
  if (depth_ == 0 || --depth_ > 0 || !held_) return;
  held_ = false;
  flock(fd_, LOCK_UN);
}

}  // namespace platform::linux_backend
