// A stand-in for FTDI's D2XX driver (libftd2xx.so on Linux, ftd2xx.dll on
// Windows) with the seven calls that zym-usb makes, for the end-to-end tests:
// it answers to one description, serves bytes from a file or pipe, fails the
// calls it is told to fail, and logs every call. On Linux it also has
// FT_SetEventNotification, as FTDI's Linux library has, unless it is built
// with ZYM_STANDIN_NO_EVENT (the library without it, for the reader's fallback).
//
// Environment, read at every FT_OpenEx:
//   ZYM_STANDIN_DESCRIPTION  the description it answers to (default "ZYM / USB");
//                            any other gives FT_DEVICE_NOT_FOUND (2)
//   ZYM_STANDIN_INPUT        file or named pipe whose bytes arrive as received
//                            bytes (unset: nothing ever arrives). A pipe is
//                            opened when the device is, waiting for its writer.
//                            A regular file is followed as it grows.
//   ZYM_STANDIN_CHUNK        bytes that arrive per FT_GetQueueStatus (default 64)
//   ZYM_STANDIN_INTERVAL_MS  at most one chunk arrives per this many ms (default 0)
//   ZYM_STANDIN_EOF          "io": once the input is used up (end of the file,
//                            or the pipe's writer gone) and the queue is empty,
//                            FT_GetQueueStatus and FT_Read return FT_IO_ERROR (4),
//                            as with a pulled cable. Otherwise the queue stays 0.
//   ZYM_STANDIN_FAIL         "FT_SetBaudRate:6" returns 6 from every FT_SetBaudRate;
//                            "FT_GetQueueStatus:4@3" from its 3rd call on; several
//                            rules separated by commas. Calls are counted from the
//                            last FT_OpenEx (FT_OpenEx itself from the start).
//   ZYM_STANDIN_LOG          file to append one line per call to, flushed at once:
//                              FT_OpenEx "ZYM / USB" 2
//                              FT_SetBaudRate 4800
//                              FT_SetDataCharacteristics 8 0 0
//                              FT_SetFlowControl 0 17 19
//                              FT_Purge 1
//                              FT_GetQueueStatus
//                              FT_Read 6
//                              FT_SetEventNotification 1
//                            (arguments in the order of the call, handles left out)
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/driver.h"

#ifdef _WIN32
#include <windows.h>
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#ifndef ZYM_STANDIN_NO_EVENT
#define ZYM_STANDIN_EVENT 1
#include <condition_variable>
#include <mutex>
#include <thread>
#endif
#endif

// <windows.h> has DWORD and ULONG of its own, of the same width.
#ifndef _WIN32
using platform::DWORD;
using platform::ULONG;
#endif
using platform::FT_HANDLE;
using platform::FT_STATUS;
using platform::UCHAR;
using platform::USHORT;

namespace {

enum Call {
  kOpenEx,
  kSetBaudRate,
  kSetDataCharacteristics,
  kSetFlowControl,
  kPurge,
  kGetQueueStatus,
  kRead,
  kCalls
};
const char* const kCallNames[kCalls] = {"FT_OpenEx",
                                        "FT_SetBaudRate",
                                        "FT_SetDataCharacteristics",
                                        "FT_SetFlowControl",
                                        "FT_Purge",
                                        "FT_GetQueueStatus",
                                        "FT_Read"};

struct FailRule {
  int call;
  FT_STATUS status;
  unsigned fromCall;
};

// The bytes "on the line": a file or a pipe, read without ever blocking.
class Input {
 public:
  bool Open(const std::string& path);
  void Close();
  // Appends up to max bytes that are there now.
  void Pull(std::vector<unsigned char>* queue, size_t max);
  bool UsedUp() const { return usedUp_; }
#ifndef _WIN32
  int Fd() const {
    return fd_;
  }
  bool IsPipe() const {
    return pipe_;
  }
#endif

 private:
  bool pipe_ = false;
  bool usedUp_ = false;  // for a file: at its end for now; for a pipe: for good
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
};

#ifdef _WIN32
bool Input::Open(const std::string& path) {
  handle_ = CreateFileA(path.c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) return false;
  pipe_ = GetFileType(handle_) == FILE_TYPE_PIPE;
  usedUp_ = false;
  return true;
}

void Input::Close() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

void Input::Pull(std::vector<unsigned char>* queue, size_t max) {
  if (handle_ == INVALID_HANDLE_VALUE || (pipe_ && usedUp_)) return;
  DWORD want = static_cast<DWORD>(max);
  if (pipe_) {
    DWORD available = 0;
    if (!PeekNamedPipe(handle_, nullptr, 0, nullptr, &available, nullptr)) {
      usedUp_ = true;  // the writer has gone
      return;
    }
    if (available == 0) return;
    if (available < want) want = available;
  }
  const size_t old = queue->size();
  queue->resize(old + want);
  DWORD got = 0;
  if (!ReadFile(handle_, queue->data() + old, want, &got, nullptr)) got = 0;
  queue->resize(old + got);
  usedUp_ = got == 0;
}
#else
bool Input::Open(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  pipe_ = S_ISFIFO(info.st_mode);
  // A pipe: wait for the writer, then read without blocking.
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  if (pipe_) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  usedUp_ = false;
  return true;
}

void Input::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void Input::Pull(std::vector<unsigned char>* queue, size_t max) {
  if (fd_ < 0 || (pipe_ && usedUp_)) return;
  const size_t old = queue->size();
  queue->resize(old + max);
  const ssize_t got = read(fd_, queue->data() + old, max);
  queue->resize(old + (got > 0 ? static_cast<size_t>(got) : 0));
  usedUp_ = got == 0;  // a pipe whose writer has gone, or the file's end for now
}
#endif

struct Device {
  bool open = false;
  bool cableGone = false;
  std::string description = "ZYM / USB";
  size_t chunk = 64;
  std::chrono::milliseconds interval{0};
  // Unset until the first chunk: the steady clock's epoch is the boot, which
  // may be less than an interval ago.
  std::optional<std::chrono::steady_clock::time_point> lastChunk;
  bool eofIsIoError = false;
  std::vector<FailRule> failRules;
  unsigned calls[kCalls] = {};
  std::FILE* log = nullptr;
  Input input;
  std::vector<unsigned char> queue;
};

Device device;
bool configured = false;
constexpr size_t kQueueLimit = 1 << 20;

std::string Environment(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

std::vector<FailRule> ParseFailRules(const std::string& text) {
  std::vector<FailRule> rules;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string rule = text.substr(start, end - start);
    start = end + 1;
    const size_t colon = rule.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = rule.substr(0, colon);
    for (int call = 0; call < kCalls; ++call) {
      if (name != kCallNames[call]) continue;
      const char* rest = rule.c_str() + colon + 1;
      char* after = nullptr;
      const unsigned long status = std::strtoul(rest, &after, 10);
      unsigned long from = 1;
      if (*after == '@') from = std::strtoul(after + 1, nullptr, 10);
      rules.push_back({call, static_cast<FT_STATUS>(status), static_cast<unsigned>(from)});
    }
  }
  return rules;
}

void Configure() {
  device.description = Environment("ZYM_STANDIN_DESCRIPTION", "ZYM / USB");
  const long chunk = std::strtol(Environment("ZYM_STANDIN_CHUNK", "64").c_str(), nullptr, 10);
  device.chunk = chunk > 0 ? static_cast<size_t>(chunk) : 64;
  device.interval = std::chrono::milliseconds(
      std::strtol(Environment("ZYM_STANDIN_INTERVAL_MS", "0").c_str(), nullptr, 10));
  device.eofIsIoError = Environment("ZYM_STANDIN_EOF") == "io";
  device.failRules = ParseFailRules(Environment("ZYM_STANDIN_FAIL"));
  if (device.log != nullptr) std::fclose(device.log);
  const std::string log = Environment("ZYM_STANDIN_LOG");
  device.log = log.empty() ? nullptr : std::fopen(log.c_str(), "a");
  configured = true;
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  if (!configured) Configure();
  if (device.log == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(device.log, format, args);
  va_end(args);
  std::fputc('\n', device.log);
  std::fflush(device.log);
}

// Counts the call and returns the status a rule asks for, else FT_OK.
FT_STATUS Injected(Call call) {
  const unsigned count = ++device.calls[call];
  for (const FailRule& rule : device.failRules)
    if (rule.call == call && count >= rule.fromCall) return rule.status;
  return platform::FT_OK;
}

bool Valid(FT_HANDLE handle) {
  return handle == &device && device.open;
}

void Arrive() {
  if (device.queue.size() >= kQueueLimit) return;
  const auto now = std::chrono::steady_clock::now();
  if (device.interval.count() > 0 && device.lastChunk && now - *device.lastChunk < device.interval)
    return;
  const size_t before = device.queue.size();
  device.input.Pull(&device.queue, device.chunk);
  if (device.queue.size() != before) device.lastChunk = now;
}

#ifdef ZYM_STANDIN_EVENT
// FTDI's Linux form of an event handle: the driver signals the condition
// when bytes arrive.
struct EventHandle {
  pthread_cond_t eCondVar;
  pthread_mutex_t eMutex;
  int iVar;
};
constexpr DWORD kEventRxChar = 1;

// Plays the driver's USB thread for the event: signals the reader's
// condition whenever the input holds bytes for the queue. After a signal it
// waits for the reader's next query (and then for the chunk interval), so that
// bytes held back never make it signal on and on; a signal that found no
// reader waiting is given again after kResignal while nobody has queried.
class Watcher {
 public:
  using Clock = std::chrono::steady_clock;
  ~Watcher() { Stop(); }

  void Start(int fd, bool pipe, EventHandle* event, std::chrono::milliseconds interval) {
    Stop();
    if (fd < 0 || ::pipe(stop_) != 0) return;  // no input: nothing ever arrives
    fd_ = fd;
    pipe_ = pipe;
    event_ = event;
    interval_ = interval;
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
  }

  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    const char byte = 0;
    while (write(stop_[1], &byte, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(stop_[0]);
    close(stop_[1]);
  }

  // After each queue query, with the time of the last chunk that arrived.
  void Queried(std::optional<Clock::time_point> lastChunk) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++queries_;
      lastChunk_ = lastChunk;
    }
    changed_.notify_all();
  }

 private:
  static constexpr std::chrono::milliseconds kResignal{10};
  static constexpr std::chrono::milliseconds kFileLook{10};

  // Blocks until the input has bytes (true) or the watch ends (false). *ended:
  // the pipe's writer has gone; this is the last signal.
  bool AwaitInput(bool* ended) {
    if (pipe_) {
      pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      while (poll(p, 2, -1) < 0)
        if (errno != EINTR) return false;
      if (p[1].revents != 0) return false;
      *ended = (p[0].revents & POLLIN) == 0;
      return true;
    }
    // A file grows without telling anyone: look at its size now and then.
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      struct stat info;
      const off_t at = lseek(fd_, 0, SEEK_CUR);
      if (fstat(fd_, &info) == 0 && at >= 0 && info.st_size > at) return true;
      changed_.wait_for(lock, kFileLook, [this] { return stopping_; });
    }
    return false;
  }

  void Signal() {
    pthread_mutex_lock(&event_->eMutex);
    pthread_cond_signal(&event_->eCondVar);
    pthread_mutex_unlock(&event_->eMutex);
  }

  void Run() {
    for (;;) {
      bool ended = false;
      if (!AwaitInput(&ended)) return;
      std::unique_lock<std::mutex> lock(mutex_);
      const unsigned long seen = queries_;
      lock.unlock();
      Signal();
      if (ended) return;
      lock.lock();
      if (!changed_.wait_for(lock, kResignal, [&] { return stopping_ || queries_ != seen; }))
        continue;  // nobody came: say it again
      if (stopping_) return;
      if (interval_.count() > 0 && lastChunk_) {
        const Clock::time_point next = *lastChunk_ + interval_;
        changed_.wait_until(lock, next, [this] { return stopping_; });
        if (stopping_) return;
      }
    }
  }

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  unsigned long queries_ = 0;
  std::optional<Clock::time_point> lastChunk_;
  int stop_[2] = {-1, -1};
  int fd_ = -1;
  bool pipe_ = false;
  EventHandle* event_ = nullptr;
  std::chrono::milliseconds interval_{0};
};

// Declared after the device: at unload it stops before the input is closed.
Watcher watcher;
#endif

}  // namespace

STANDIN_EXPORT FT_STATUS FT_API FT_OpenEx(void* pArg1, DWORD Flags, FT_HANDLE* pHandle) {
  Configure();
  const char* name = static_cast<const char*>(pArg1);
  if (name != nullptr)
    Log("FT_OpenEx \"%s\" %u", name, static_cast<unsigned>(Flags));
  else
    Log("FT_OpenEx null %u", static_cast<unsigned>(Flags));
  for (int call = kSetBaudRate; call < kCalls; ++call) device.calls[call] = 0;
  if (const FT_STATUS status = Injected(kOpenEx)) return status;
  if (pHandle == nullptr || name == nullptr) return platform::FT_INVALID_PARAMETER;
  if (Flags != platform::FT_OPEN_BY_DESCRIPTION || device.description != name)
    return platform::FT_DEVICE_NOT_FOUND;

#ifdef ZYM_STANDIN_EVENT
  watcher.Stop();  // an event armed for the last open is gone with it
#endif
  device.input.Close();
  device.queue.clear();
  device.cableGone = false;
  device.lastChunk.reset();
  const std::string input = Environment("ZYM_STANDIN_INPUT");
  if (!input.empty() && !device.input.Open(input)) {
    std::fprintf(stderr, "ftd2xx stand-in: cannot open %s\n", input.c_str());
    return platform::FT_DEVICE_NOT_OPENED;
  }
  device.open = true;
  *pHandle = &device;
  return platform::FT_OK;
}

STANDIN_EXPORT FT_STATUS FT_API FT_SetBaudRate(FT_HANDLE ftHandle, ULONG BaudRate) {
  Log("FT_SetBaudRate %u", static_cast<unsigned>(BaudRate));
  if (!Valid(ftHandle)) return platform::FT_INVALID_HANDLE;
  return Injected(kSetBaudRate);
}

STANDIN_EXPORT FT_STATUS FT_API FT_SetDataCharacteristics(FT_HANDLE ftHandle, UCHAR WordLength,
                                                          UCHAR StopBits, UCHAR Parity) {
  Log("FT_SetDataCharacteristics %u %u %u", WordLength, StopBits, Parity);
  if (!Valid(ftHandle)) return platform::FT_INVALID_HANDLE;
  return Injected(kSetDataCharacteristics);
}

STANDIN_EXPORT FT_STATUS FT_API FT_SetFlowControl(FT_HANDLE ftHandle, USHORT FlowControl,
                                                  UCHAR XonChar, UCHAR XoffChar) {
  Log("FT_SetFlowControl %u %u %u", FlowControl, XonChar, XoffChar);
  if (!Valid(ftHandle)) return platform::FT_INVALID_HANDLE;
  return Injected(kSetFlowControl);
}

STANDIN_EXPORT FT_STATUS FT_API FT_Purge(FT_HANDLE ftHandle, ULONG Mask) {
  Log("FT_Purge %u", static_cast<unsigned>(Mask));
  if (!Valid(ftHandle)) return platform::FT_INVALID_HANDLE;
  if (const FT_STATUS status = Injected(kPurge)) return status;
  if ((Mask & platform::FT_PURGE_RX) != 0) device.queue.clear();
  return platform::FT_OK;
}

STANDIN_EXPORT FT_STATUS FT_API FT_GetQueueStatus(FT_HANDLE ftHandle, DWORD* dwRxBytes) {
  Log("FT_GetQueueStatus");
  if (!Valid(ftHandle)) return platform::FT_INVALID_HANDLE;
  if (const FT_STATUS status = Injected(kGetQueueStatus)) return status;
  if (dwRxBytes == nullptr) return platform::FT_INVALID_PARAMETER;
  if (!device.cableGone) Arrive();
#ifdef ZYM_STANDIN_EVENT
  watcher.Queried(device.lastChunk);
#endif
  if (device.queue.empty() && device.input.UsedUp() && device.eofIsIoError) device.cableGone = true;
  if (device.cableGone) return platform::FT_IO_ERROR;
  *dwRxBytes = static_cast<DWORD>(device.queue.size());
  return platform::FT_OK;
}

STANDIN_EXPORT FT_STATUS FT_API FT_Read(FT_HANDLE ftHandle, void* lpBuffer, DWORD dwBytesToRead,
                                        DWORD* lpBytesReturned) {
  Log("FT_Read %u", static_cast<unsigned>(dwBytesToRead));
  if (!Valid(ftHandle)) return platform::FT_INVALID_HANDLE;
  if (const FT_STATUS status = Injected(kRead)) return status;
  if (lpBytesReturned == nullptr || (lpBuffer == nullptr && dwBytesToRead > 0))
    return platform::FT_INVALID_PARAMETER;
  *lpBytesReturned = 0;
  if (device.cableGone) return platform::FT_IO_ERROR;
  size_t n = device.queue.size();
  if (dwBytesToRead < n) n = dwBytesToRead;
  if (n > 0) std::memcpy(lpBuffer, device.queue.data(), n);
  device.queue.erase(device.queue.begin(), device.queue.begin() + static_cast<long>(n));
  *lpBytesReturned = static_cast<DWORD>(n);
  return platform::FT_OK;
}

#ifdef ZYM_STANDIN_EVENT
STANDIN_EXPORT FT_STATUS FT_API FT_SetEventNotification(FT_HANDLE ftHandle, DWORD Mask,
                                                        void* Param) {
  Log("FT_SetEventNotification %u", static_cast<unsigned>(Mask));
  if (!Valid(ftHandle)) return platform::FT_INVALID_HANDLE;
  if (Param == nullptr) return platform::FT_INVALID_PARAMETER;
  if ((Mask & kEventRxChar) == 0) {
    watcher.Stop();
    return platform::FT_OK;
  }
  watcher.Start(device.input.Fd(), device.input.IsPipe(), static_cast<EventHandle*>(Param),
                device.interval);
  return platform::FT_OK;
}
#endif
