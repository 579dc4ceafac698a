// The lock across processes that keeps the keys of one reading together: two
// instances typing into the same application at once would otherwise mix
// their keys ("1,2" and "3,4" into "13,,24"). Each platform names one lock
// for the user's session; a process that dies holding it lets it go.
#pragma once

namespace platform {

class ReadingLock {
 public:
  virtual ~ReadingLock() = default;
  // Waits, without spinning, until no other process holds the lock, and takes it.
  virtual void Acquire() = 0;
  virtual void Release() = 0;
};

// The lock in use, set once at start-up; null: typing takes no lock (tests).
ReadingLock* TypingLock();
void SetTypingLock(ReadingLock* lock);

// Holds the lock in use, if any, for its own lifetime.
class ReadingTurn {
 public:
  ReadingTurn() : lock_(TypingLock()) {
    if (lock_ != nullptr) lock_->Acquire();
  }
  ~ReadingTurn() {
    if (lock_ != nullptr) lock_->Release();
  }
  ReadingTurn(const ReadingTurn&) = delete;
  ReadingTurn& operator=(const ReadingTurn&) = delete;

 private:
  ReadingLock* const lock_;
};

}  // namespace platform
