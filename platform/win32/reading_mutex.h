// The reading lock on Windows: a named mutex in the session's namespace
// (Local\zym-usb-typing), so that every zym-usb of the desktop shares it. A
// process that dies holding it leaves it abandoned, and the next one takes it.
#pragma once

#include "platform/reading_lock.h"

namespace platform::win32_backend {

class ReadingMutex : public ReadingLock {
 public:
  ReadingMutex() = default;
  ReadingMutex(const ReadingMutex&) = delete;
  ReadingMutex& operator=(const ReadingMutex&) = delete;

  void Acquire() override;
  void Release() override;

 private:
  void* mutex_ = nullptr;
  bool tried_ = false;  // created, or the failure told
  bool held_ = false;
  // A reading typed from inside another's message pump takes no second lock.
  int depth_ = 0;
};

}  // namespace platform::win32_backend
