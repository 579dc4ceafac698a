// The reading lock on Linux: flock on a file in the user's runtime directory
// ($XDG_RUNTIME_DIR/zym-usb-typing.lock). The lock belongs to the open
// descriptor, so the kernel drops it with a process that dies holding it.
#pragma once

#include <string>

#include "platform/reading_lock.h"

namespace platform::linux_backend {

class ReadingLockFile : public ReadingLock {
 public:
  // path: the lock file; empty: $XDG_RUNTIME_DIR's, or no lock where the
  // variable is unset (one line says so at the first reading).
  explicit ReadingLockFile(std::string path = "");
  ~ReadingLockFile() override;
  ReadingLockFile(const ReadingLockFile&) = delete;
  ReadingLockFile& operator=(const ReadingLockFile&) = delete;

  void Acquire() override;
  void Release() override;

  // The runtime directory's lock file; "" without XDG_RUNTIME_DIR.
  static std::string DefaultPath();

 private:
  bool OpenOnce();

  std::string path_;
  int fd_ = -1;
  bool tried_ = false;  // the file was opened, or the failure told
  bool held_ = false;
  // A reading typed from inside another's message pump takes no second lock.
  int depth_ = 0;
};

}  // namespace platform::linux_backend
