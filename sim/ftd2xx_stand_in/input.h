// The bytes "on the line": a file or a named pipe, read without ever blocking.
// One implementation per platform (input_posix.cpp, input_win32.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sim {

class Input {
 public:
  // A pipe is opened waiting for its writer, then read without blocking.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const;
  const std::string& Path() const { return path_; }
  // Appends up to max bytes that are there now.
  void Pull(std::vector<unsigned char>* queue, size_t max);
  // Drops every byte that is there now: what the instrument sent while the
  // cable was out never arrives.
  void Drain();
  bool UsedUp() const { return usedUp_; }
  bool IsPipe() const { return pipe_; }
  // The descriptor to watch (POSIX only; -1 elsewhere or when closed).
  int Fd() const;

 private:
  std::string path_;
  bool pipe_ = false;
  bool usedUp_ = false;     // for a file: at its end for now; for a pipe: for good
  void* handle_ = nullptr;  // Windows: the file's HANDLE
  int fd_ = -1;             // POSIX: the descriptor
};

// Whether a file exists at path (the cable control's file).
bool FileExists(const std::string& path);

// A device held by one process at a time, across processes: an exclusive
// hold on a file that the system lets go when the holder dies. Null when
// another process holds it.
void* TakeClaim(const std::string& path);
void DropClaim(void* claim);

}  // namespace sim
