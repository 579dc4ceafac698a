#include "platform/win32/reading_mutex.h"

#include <cstdio>

#include "platform/win32/windows_api.h"

namespace platform::win32_backend {

void ReadingMutex::Acquire() {
  if (depth_++ > 0) return;
  if (mutex_ == nullptr) {
    if (tried_) return;
    tried_ = true;
    // Made at the first reading and kept: a reading pays no system call more than the wait.
    mutex_ = CreateMutexA(nullptr, FALSE, "Local\\zym-usb-typing");
    if (mutex_ == nullptr) {
      std::fprintf(stderr,
                   "zym-usb: the typing mutex could not be made (error %lu): readings are typed "
                   "without the lock that keeps them apart from another zym-usb's\n",
                   GetLastError());
      std::fflush(stderr);
      return;
    }
  }
  // Abandoned: its holder died; the mutex is ours now all the same.
  const DWORD result = WaitForSingleObject(static_cast<HANDLE>(mutex_), INFINITE);
  held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void ReadingMutex::Release() {
  if (depth_ == 0 || --depth_ > 0 || !held_) return;
  held_ = false;
  ReleaseMutex(static_cast<HANDLE>(mutex_));
}

}  // namespace platform::win32_backend
