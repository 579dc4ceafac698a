// A driver for tests: it records every call with its arguments, serves the
// bytes of each read from a script, returns a chosen status from the n-th call
// of any function, and runs a test's code inside a chosen call. Constructing
// one installs it as platform::Driver(); only one exists at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/driver.h"

namespace fakes {

// The fakes stand in for the platform's seams and speak its types.
using namespace platform;

enum class DriverFunction {
  OpenEx,
  SetBaudRate,
  SetDataCharacteristics,
  SetFlowControl,
  Purge,
  GetQueueStatus,
  Read,
  Close,
  WaitForReceive,
  SetLatencyTimer,
  SetChars,
};

const char* NameOf(DriverFunction function);

struct DriverCall {
  DriverFunction function = DriverFunction::OpenEx;
  FT_HANDLE handle = nullptr;  // as passed; FT_OpenEx: the handle it wrote
  std::string description;     // FT_OpenEx: the text it was given
  std::vector<DWORD> args;     // the numeric arguments, in order
  DWORD result = 0;            // FT_GetQueueStatus: the count; FT_Read: bytes returned
  FT_STATUS status = FT_OK;
  std::thread::id thread;
  // E.g. "FT_SetFlowControl(0, 17, 19)", "FT_OpenEx(\"ZYM / USB\", 2)", with the
  // count for a query or a read: "FT_GetQueueStatus() -> 5", "FT_Read(5) -> 5".
  std::string Text() const;
};

class ScriptedDriver {
 public:
  // The handle FT_OpenEx hands out.
  static inline const FT_HANDLE kHandle = reinterpret_cast<FT_HANDLE>(0x2342);

  ScriptedDriver();
  ~ScriptedDriver();
  ScriptedDriver(const ScriptedDriver&) = delete;
  ScriptedDriver& operator=(const ScriptedDriver&) = delete;

  // Bytes that arrive in turn: each chunk becomes queued when a query or a
  // read finds the receive queue empty, that is once the previous one is consumed.
  void AddChunk(std::string_view bytes);
  // Bytes that are in the receive queue now (a purge drops them).
  void Queue(std::string_view bytes);
  // The nth call (from 1) of the function returns status and does nothing else.
  void FailCall(DriverFunction function, int nth, FT_STATUS status);
  // Every call of the function from the nth on returns status (a cable that
  // never comes back), until Heal.
  void FailCallsFrom(DriverFunction function, int nth, FT_STATUS status);
  void Heal(DriverFunction function);
  // Runs hook inside the nth call of the function, before it is served.
  void OnCall(DriverFunction function, int nth, std::function<void()> hook);
  // A read delivers at most this many bytes, however many are queued.
  void SetMaxBytesPerRead(DWORD max);
  // What LastFailureDetail reports.
  void SetLastFailureDetail(std::string detail);
  // From now on WaitForReceive returns at once (lets a stopping reader go).
  void ReleaseWaits();
  // Runs hook (on the reader's thread, outside the driver's lock) each time a
  // wait begins with nothing queued or scripted: a test that serves the
  // reader can sleep until then instead of polling IdleWaits.
  void OnIdleWait(std::function<void()> hook);
  // Forgets the recorded calls (the counts that FailCall and OnCall go by
  // stay): a fuzz target that drives one reader for millions of inputs would
  // otherwise keep every call it ever made.
  void ClearCalls();

  std::vector<DriverCall> Calls() const;
  std::vector<std::string> CallTexts() const;
  int CountOf(DriverFunction function) const;
  std::size_t QueuedBytes() const;
  // The waits begun with nothing queued or scripted since bytes were last
  // added: more than 0 once a reader has framed everything it was given.
  int IdleWaits() const;
  // Blocks until the function has been called n times in all (see await.h).
  void AwaitCalls(DriverFunction function, int n) const;

 private:
  struct Key {
    DriverFunction function;
    int nth;
    bool operator<(const Key& other) const {
      return function != other.function ? function < other.function : nth < other.nth;
    }
  };
  // Counts the call, runs its hook, then serves it (under the lock) unless a
  // chosen status stands for it, and records it.
  FT_STATUS Serve(DriverCall call, const std::function<FT_STATUS(DriverCall&)>& serve);
  void PromoteChunkIfEmpty();
  // The recorded calls of the function (mutex_ held).
  int RecordedCount(DriverFunction function) const;

  static FT_STATUS OpenEx(void* pArg1, DWORD Flags, FT_HANDLE* pHandle);
  static FT_STATUS SetBaudRate(FT_HANDLE ftHandle, ULONG BaudRate);
  static FT_STATUS SetDataCharacteristics(FT_HANDLE ftHandle, UCHAR WordLength, UCHAR StopBits,
                                          UCHAR Parity);
  static FT_STATUS SetFlowControl(FT_HANDLE ftHandle, USHORT FlowControl, UCHAR XonChar,
                                  UCHAR XoffChar);
  static FT_STATUS Purge(FT_HANDLE ftHandle, ULONG Mask);
  static FT_STATUS GetQueueStatus(FT_HANDLE ftHandle, DWORD* dwRxBytes);
  static FT_STATUS Read(FT_HANDLE ftHandle, void* lpBuffer, DWORD dwBytesToRead,
                        DWORD* lpBytesReturned);
  static FT_STATUS Close(FT_HANDLE ftHandle);
  static FT_STATUS SetLatencyTimer(FT_HANDLE ftHandle, UCHAR ucLatency);
  static FT_STATUS SetChars(FT_HANDLE ftHandle, UCHAR EventChar, UCHAR EventCharEnabled,
                            UCHAR ErrorChar, UCHAR ErrorCharEnabled);
  static void WaitForReceive(FT_HANDLE ftHandle, DWORD boundMs);
  static const char* LastFailureDetail();

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<std::string> chunks_;
  std::deque<char> queue_;
  std::map<Key, FT_STATUS> failures_;
  std::map<DriverFunction, std::pair<int, FT_STATUS>> failuresFrom_;
  std::map<Key, std::function<void()>> hooks_;
  std::map<DriverFunction, int> counts_;
  std::vector<DriverCall> calls_;
  DWORD maxBytesPerRead_ = 0xFFFFFFFF;
  std::string detail_;
  bool wakeAll_ = false;
  int idleWaits_ = 0;
  std::function<void()> onIdleWait_;
};

}  // namespace fakes
