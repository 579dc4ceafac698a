/*
 * Keeps the typing lock in one pointer, null until SetTypingLock.
 */
#include "platform/reading_lock.h"

namespace platform {
namespace {
ReadingLock* current = nullptr;
}

ReadingLock* TypingLock() {
  return current;
}

void SetTypingLock(ReadingLock* lock) {
  current = lock;
}

}  // namespace platform
