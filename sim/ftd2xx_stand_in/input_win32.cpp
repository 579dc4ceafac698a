/*
 * Windows form of the input, of the file check and of the claims, built on HANDLEs. Fd always
 * returns -1, so Watcher::Start never starts a thread here.
 */
#include <windows.h>

#include "input.h"

namespace sim {

bool Input::Open(const std::string& path) {
  // The share flags let the writer keep writing, and let the file be deleted, while it is open
  // here.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = handle;
  // GetFileType tells a named pipe apart from a file. The open does not wait for a writer.
  pipe_ = GetFileType(handle) == FILE_TYPE_PIPE;
  usedUp_ = false;
  path_ = path;
  return true;
}

void Input::Close() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  path_.clear();
}

bool Input::IsOpen() const {
  return handle_ != nullptr;
}

int Input::Fd() const {
  return -1;
}

void Input::Pull(std::vector<unsigned char>* queue, size_t max) {
  if (handle_ == nullptr || (pipe_ && usedUp_)) return;
  const HANDLE handle = static_cast<HANDLE>(handle_);
  DWORD want = static_cast<DWORD>(max);
  if (pipe_) {
    DWORD available = 0;
    // Peeking keeps ReadFile from blocking on an empty pipe. A failed peek is taken as the writer
    // gone for good.
    if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) {
      usedUp_ = true;  // the writer has gone
      return;
    }
    if (available == 0) return;
    // Asks for no more than is there: with 10 bytes available and max 64, it reads 10.
    if (available < want) want = available;
  }
  const size_t old = queue->size();
  queue->resize(old + want);
  DWORD got = 0;
  // A failed read counts as zero bytes. A file at its end thus sets usedUp_ until it grows.
  if (!ReadFile(handle, queue->data() + old, want, &got, nullptr)) got = 0;
  queue->resize(old + got);
  usedUp_ = got == 0;
}

void Input::Drain() {
  if (handle_ == nullptr) return;
  if (!pipe_) {
    SetFilePointer(static_cast<HANDLE>(handle_), 0, nullptr, FILE_END);
    return;
  }
  std::vector<unsigned char> scratch;
  for (;;) {
    const size_t before = scratch.size();
    // Reuses Pull's peek, so the loop never blocks. It stops at the first pass that adds nothing,
    // whether the pipe is empty or its writer is gone.
    Pull(&scratch, 4096);
    if (scratch.size() == before) return;
    scratch.clear();
  }
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Shared with nobody: a second open fails with a sharing violation.
void* TakeClaim(const std::string& path) {
  // OPEN_ALWAYS creates the claim file on first use. The open handle itself is the claim, and
  // closing it lets go.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

void DropClaim(void* claim) {
  if (claim != nullptr) CloseHandle(static_cast<HANDLE>(claim));
}

}  // namespace sim
