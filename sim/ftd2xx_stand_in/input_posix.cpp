/*
 * POSIX form of the input, of the cable control's file check and of the cross-process claims,
 * built on plain descriptors and flock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "input.h"

namespace sim {

bool Input::Open(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  pipe_ = S_ISFIFO(info.st_mode);
  // A pipe: wait for the writer, then read without blocking.
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  if (pipe_) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  usedUp_ = false;
  path_ = path;
  return true;
}

void Input::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  path_.clear();
}

bool Input::IsOpen() const {
  return fd_ >= 0;
}

int Input::Fd() const {
  return fd_;
}

void Input::Pull(std::vector<unsigned char>* queue, size_t max) {
  // A pipe that reported its end stays done. A file is read again for whatever it has grown by.
  if (fd_ < 0 || (pipe_ && usedUp_)) return;
  const size_t old = queue->size();
  queue->resize(old + max);
  const ssize_t got = read(fd_, queue->data() + old, max);
  queue->resize(old + (got > 0 ? static_cast<size_t>(got) : 0));
  // An empty non-blocking pipe makes read return -1, which leaves usedUp_ false.
  usedUp_ = got == 0;  // a pipe whose writer has gone, or the file's end for now
}

void Input::Drain() {
  if (fd_ < 0) return;
  if (!pipe_) {
    // A file is skipped to its end rather than read through.
    lseek(fd_, 0, SEEK_END);
    return;
  }
  unsigned char scratch[4096];
  while (read(fd_, scratch, sizeof scratch) > 0) {
  }
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

void* TakeClaim(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // LOCK_NB makes a claim held elsewhere fail at once instead of waiting. The lock goes when the
  // descriptor closes or the process dies.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return nullptr;
  }
  // Stored as the descriptor plus one, so that descriptor 0 still gives a non-null claim.
  return reinterpret_cast<void*>(static_cast<intptr_t>(fd) + 1);
}

void DropClaim(void* claim) {
  if (claim != nullptr) close(static_cast<int>(reinterpret_cast<intptr_t>(claim) - 1));
}

}  // namespace sim
