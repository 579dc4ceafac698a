/*
 * Fakes the serial driver's function table so tests can script what a reader sees. The constructor
 * installs static entry points with SetDriver and points a file-level pointer at itself. Each
 * entry point finds that instance through Current(), builds a DriverCall and hands it to Serve.
 * Serve counts the call, runs a one-shot hook outside the lock, then either returns a scripted
 * status or runs the function's lambda under mutex_, and records the call. Bytes flow from
 * AddChunk and Queue into queue_, where GetQueueStatus reports them and Read drains them. Every
 * new byte, recorded call or ReleaseWaits notifies changed_, which wakes AwaitCalls and
 * WaitForReceive.
 */
#include "tests/fakes/scripted_driver.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "tests/fakes/await.h"

namespace fakes {
namespace {
// The installed instance: the table holds plain function pointers, so the static entry points
// reach their state only through this pointer. The constructor sets it and the destructor clears
// it.
ScriptedDriver* current = nullptr;

DriverCall MakeCall(DriverFunction function, FT_HANDLE handle, std::vector<DWORD> args) {
  DriverCall call;
  call.function = function;
  call.handle = handle;
  call.args = std::move(args);
  return call;
}

ScriptedDriver& Current() {
  if (current == nullptr) std::abort();  // a driver call with no scripted driver installed
  return *current;
}
}  // namespace

// These names are used both in Text and in the AwaitCalls timeout message. A value outside the
// enum gives "?".
const char* NameOf(DriverFunction function) {
  switch (function) {
    case DriverFunction::OpenEx:
      return "FT_OpenEx";
    case DriverFunction::SetBaudRate:
      return "FT_SetBaudRate";
    case DriverFunction::SetDataCharacteristics:
      return "FT_SetDataCharacteristics";
    case DriverFunction::SetFlowControl:
      return "FT_SetFlowControl";
    case DriverFunction::Purge:
      return "FT_Purge";
    case DriverFunction::GetQueueStatus:
      return "FT_GetQueueStatus";
    case DriverFunction::Read:
      return "FT_Read";
    case DriverFunction::Close:
      return "FT_Close";
    case DriverFunction::WaitForReceive:
      return "WaitForReceive";
    case DriverFunction::SetLatencyTimer:
      return "FT_SetLatencyTimer";
    case DriverFunction::SetChars:
      return "FT_SetChars";
  }
  return "?";
}

std::string DriverCall::Text() const {
  std::string text = NameOf(function);
  text += '(';
  bool first = true;
  // FT_OpenEx puts its quoted description before the numbers. The other functions list only args,
  // e.g. {9600} gives "FT_SetBaudRate(9600)".
  if (function == DriverFunction::OpenEx) {
    text += '"' + description + '"';
    first = false;
  }
  for (DWORD arg : args) {
    if (!first) text += ", ";
    text += std::to_string(arg);
    first = false;
  }
  text += ')';
  // The count is shown only on success: a call failed through FailCall or FailCallsFrom never runs
  // its lambda, so its result stays 0 and is left out.
  if (status == FT_OK &&
      (function == DriverFunction::GetQueueStatus || function == DriverFunction::Read)) {
    text += " -> " + std::to_string(result);
  }
  return text;
}

ScriptedDriver::ScriptedDriver() {
  // Set before SetDriver, so a call arriving through the new table already finds this instance.
  current = this;
  DriverFunctions table;
  table.FT_OpenEx = &OpenEx;
  table.FT_SetBaudRate = &SetBaudRate;
  table.FT_SetDataCharacteristics = &SetDataCharacteristics;
  table.FT_SetFlowControl = &SetFlowControl;
  table.FT_Purge = &Purge;
  table.FT_GetQueueStatus = &GetQueueStatus;
  table.FT_Read = &Read;
  table.FT_Close = &Close;
  table.FT_SetLatencyTimer = &SetLatencyTimer;
  table.FT_SetChars = &SetChars;
  table.WaitForReceive = &WaitForReceive;
  table.LastFailureDetail = &LastFailureDetail;
  SetDriver(table);
}

ScriptedDriver::~ScriptedDriver() {
  // Installs an empty table before clearing current.
  SetDriver(DriverFunctions{});
  current = nullptr;
}

void ScriptedDriver::AddChunk(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  chunks_.emplace_back(bytes);
  // New bytes mean the reader has not consumed everything yet, so the idle count starts over. The
  // notify wakes a WaitForReceive, whose predicate looks at chunks_.
  idleWaits_ = 0;
  changed_.notify_all();
}

void ScriptedDriver::Queue(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  // Appends straight to the receive queue, behind any bytes already there, so the next query or
  // read sees them without waiting for a chunk promotion.
  queue_.insert(queue_.end(), bytes.begin(), bytes.end());
  idleWaits_ = 0;
  changed_.notify_all();
}

void ScriptedDriver::FailCall(DriverFunction function, int nth, FT_STATUS status) {
  std::lock_guard lock(mutex_);
  // A second call for the same function and nth replaces the status. In Serve an exact (function,
  // nth) entry wins over FailCallsFrom.
  failures_[{function, nth}] = status;
}

void ScriptedDriver::FailCallsFrom(DriverFunction function, int nth, FT_STATUS status) {
  std::lock_guard lock(mutex_);
  // One range per function: a later call replaces both the start and the status.
  failuresFrom_[function] = {nth, status};
}

void ScriptedDriver::Heal(DriverFunction function) {
  std::lock_guard lock(mutex_);
  failuresFrom_.erase(function);
}

void ScriptedDriver::OnCall(DriverFunction function, int nth, std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  // One-shot: Serve moves the hook out and erases it when the nth call arrives.
  hooks_[{function, nth}] = std::move(hook);
}

void ScriptedDriver::SetMaxBytesPerRead(DWORD max) {
  std::lock_guard lock(mutex_);
  maxBytesPerRead_ = max;
}

void ScriptedDriver::SetLastFailureDetail(std::string detail) {
  std::lock_guard lock(mutex_);
  detail_ = std::move(detail);
}

void ScriptedDriver::ReleaseWaits() {
  std::lock_guard lock(mutex_);
  // wakeAll_ is never cleared here, so every later WaitForReceive returns as soon as it takes the
  // lock.
  wakeAll_ = true;
  changed_.notify_all();
}

void ScriptedDriver::OnIdleWait(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  onIdleWait_ = std::move(hook);
}

void ScriptedDriver::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::vector<DriverCall> ScriptedDriver::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> ScriptedDriver::CallTexts() const {
  std::vector<std::string> texts;
  for (const DriverCall& call : Calls()) texts.push_back(call.Text());
  return texts;
}

int ScriptedDriver::RecordedCount(DriverFunction function) const {
  // Counts calls_, not counts_, so after ClearCalls it restarts from 0 while the nth numbering in
  // Serve carries on.
  return static_cast<int>(std::count_if(
      calls_.begin(), calls_.end(), [function](const auto& c) { return c.function == function; }));
}

int ScriptedDriver::CountOf(DriverFunction function) const {
  std::lock_guard lock(mutex_);
  return RecordedCount(function);
}

int ScriptedDriver::IdleWaits() const {
  std::lock_guard lock(mutex_);
  return idleWaits_;
}

std::size_t ScriptedDriver::QueuedBytes() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void ScriptedDriver::AwaitCalls(DriverFunction function, int n) const {
  std::unique_lock lock(mutex_);
  // The predicate is rechecked on each notify from Serve. On the deadline the message reads e.g.
  // "FT_Read to be called 3 times (called 1 times)".
  if (!changed_.wait_until(lock, AwaitDeadline(), [&] { return RecordedCount(function) >= n; })) {
    AwaitTimedOut(std::string(NameOf(function)) + " to be called " + std::to_string(n) +
                  " times (called " + std::to_string(RecordedCount(function)) + " times)");
  }
}

// Moves at most one chunk and only into an empty queue. With chunks "ab" and "cd", a query reports
// 2; after Read(1) it reports 1, not 3; "cd" arrives only once "b" is read. Callers hold mutex_.
void ScriptedDriver::PromoteChunkIfEmpty() {
  if (!queue_.empty() || chunks_.empty()) return;
  const std::string& chunk = chunks_.front();
  queue_.insert(queue_.end(), chunk.begin(), chunk.end());
  chunks_.pop_front();
}

FT_STATUS ScriptedDriver::Serve(DriverCall call,
                                const std::function<FT_STATUS(DriverCall&)>& serve) {
  call.thread = std::this_thread::get_id();
  std::function<void()> hook;
  int nth = 0;
  {
    std::lock_guard lock(mutex_);
    // Failed calls count too, so the nth of FailCall and OnCall counts every call, served or not.
    nth = ++counts_[call.function];
    auto found = hooks_.find({call.function, nth});
    if (found != hooks_.end()) {
      hook = std::move(found->second);
      hooks_.erase(found);
    }
  }
  // Runs without mutex_, since std::mutex is not recursive: a hook may call AddChunk, FailCall and
  // the like. Failures are looked up after it, so a hook can fail the very call it runs in.
  if (hook) hook();
  std::lock_guard lock(mutex_);
  auto failure = failures_.find({call.function, nth});
  auto failingFrom = failuresFrom_.find(call.function);
  // A scripted status skips the lambda entirely: no bytes move, no handle is written and no count
  // is set.
  if (failure != failures_.end()) {
    call.status = failure->second;
  } else if (failingFrom != failuresFrom_.end() && nth >= failingFrom->second.first) {
    call.status = failingFrom->second.second;
  } else {
    // The lambda runs under mutex_, which is why the lambdas touch queue_ and chunks_ directly.
    call.status = serve(call);
  }
  // Failed calls are recorded as well. The notify lets AwaitCalls see the new count.
  calls_.push_back(call);
  changed_.notify_all();
  return call.status;
}

FT_STATUS ScriptedDriver::OpenEx(void* pArg1, DWORD Flags, FT_HANDLE* pHandle) {
  DriverCall call = MakeCall(DriverFunction::OpenEx, nullptr, {Flags});
  // pArg1 is read as a NUL-terminated string and copied into the record.
  call.description = static_cast<const char*>(pArg1);
  return Current().Serve(call, [pHandle](DriverCall& c) {
    *pHandle = kHandle;
    c.handle = kHandle;
    return FT_OK;
  });
}

FT_STATUS ScriptedDriver::SetBaudRate(FT_HANDLE ftHandle, ULONG BaudRate) {
  return Current().Serve(MakeCall(DriverFunction::SetBaudRate, ftHandle, {BaudRate}),
                         [](DriverCall&) { return FT_OK; });
}

FT_STATUS ScriptedDriver::SetDataCharacteristics(FT_HANDLE ftHandle, UCHAR WordLength,
                                                 UCHAR StopBits, UCHAR Parity) {
  return Current().Serve(
      MakeCall(DriverFunction::SetDataCharacteristics, ftHandle, {WordLength, StopBits, Parity}),
      [](DriverCall&) { return FT_OK; });
}

FT_STATUS ScriptedDriver::SetFlowControl(FT_HANDLE ftHandle, USHORT FlowControl, UCHAR XonChar,
                                         UCHAR XoffChar) {
  return Current().Serve(
      MakeCall(DriverFunction::SetFlowControl, ftHandle, {FlowControl, XonChar, XoffChar}),
      [](DriverCall&) { return FT_OK; });
}

FT_STATUS ScriptedDriver::Purge(FT_HANDLE ftHandle, ULONG Mask) {
  ScriptedDriver& self = Current();
  return self.Serve(MakeCall(DriverFunction::Purge, ftHandle, {Mask}), [&self, Mask](DriverCall&) {
    // Only the receive bit clears queue_. chunks_ is left alone, so scripted later bytes still
    // arrive after a purge.
    if ((Mask & FT_PURGE_RX) != 0) self.queue_.clear();
    return FT_OK;
  });
}

FT_STATUS ScriptedDriver::Close(FT_HANDLE ftHandle) {
  ScriptedDriver& self = Current();
  // What the handle had queued goes with it; chunks still to come arrive later.
  return self.Serve(MakeCall(DriverFunction::Close, ftHandle, {}), [&self](DriverCall&) {
    self.queue_.clear();
    return FT_OK;
  });
}

FT_STATUS ScriptedDriver::SetLatencyTimer(FT_HANDLE ftHandle, UCHAR ucLatency) {
  return Current().Serve(MakeCall(DriverFunction::SetLatencyTimer, ftHandle, {ucLatency}),
                         [](DriverCall&) { return FT_OK; });
}

FT_STATUS ScriptedDriver::SetChars(FT_HANDLE ftHandle, UCHAR EventChar, UCHAR EventCharEnabled,
                                   UCHAR ErrorChar, UCHAR ErrorCharEnabled) {
  return Current().Serve(MakeCall(DriverFunction::SetChars, ftHandle,
                                  {EventChar, EventCharEnabled, ErrorChar, ErrorCharEnabled}),
                         [](DriverCall&) { return FT_OK; });
}

FT_STATUS ScriptedDriver::GetQueueStatus(FT_HANDLE ftHandle, DWORD* dwRxBytes) {
  ScriptedDriver& self = Current();
  return self.Serve(MakeCall(DriverFunction::GetQueueStatus, ftHandle, {}),
                    [&self, dwRxBytes](DriverCall& c) {
                      self.PromoteChunkIfEmpty();
                      *dwRxBytes = static_cast<DWORD>(self.queue_.size());
                      c.result = *dwRxBytes;
                      return FT_OK;
                    });
}

FT_STATUS ScriptedDriver::Read(FT_HANDLE ftHandle, void* lpBuffer, DWORD dwBytesToRead,
                               DWORD* lpBytesReturned) {
  ScriptedDriver& self = Current();
  return self.Serve(MakeCall(DriverFunction::Read, ftHandle, {dwBytesToRead}),
                    [&self, lpBuffer, dwBytesToRead, lpBytesReturned](DriverCall& c) {
                      self.PromoteChunkIfEmpty();
                      // E.g. a request for 5 with 8 queued and a cap of 3 delivers 3 and leaves 5.
                      // A chunk is promoted only into an empty queue, so one read never spans two
                      // chunks.
                      const std::size_t n = std::min<std::size_t>(
                          {dwBytesToRead, self.queue_.size(), std::size_t{self.maxBytesPerRead_}});
                      // Writes exactly the bytes it delivers, so a buffer too small for the
                      // request shows up under the address sanitizer.
                      std::copy_n(self.queue_.begin(), n, static_cast<char*>(lpBuffer));
                      self.queue_.erase(self.queue_.begin(),
                                        self.queue_.begin() + static_cast<long>(n));
                      *lpBytesReturned = static_cast<DWORD>(n);
                      c.result = *lpBytesReturned;
                      return FT_OK;
                    });
}

void ScriptedDriver::WaitForReceive(FT_HANDLE ftHandle, DWORD boundMs) {
  ScriptedDriver& self = Current();
  std::function<void()> idleHook;
  // Recorded through Serve like any call, but the status is discarded because this function
  // returns nothing. A scripted failure therefore only marks the record and still skips the idle
  // count.
  self.Serve(MakeCall(DriverFunction::WaitForReceive, ftHandle, {boundMs}),
             [&self, &idleHook](DriverCall&) {
               if (self.queue_.empty() && self.chunks_.empty()) {
                 ++self.idleWaits_;
                 // Copied, not moved, so the hook runs on every idle wait. It is called below,
                 // after Serve has released the lock.
                 idleHook = self.onIdleWait_;
               }
               return FT_OK;
             });
  if (idleHook) idleHook();
  std::unique_lock lock(self.mutex_);
  const auto woken = [&self] {
    return self.wakeAll_ || !self.queue_.empty() || !self.chunks_.empty();
  };
  // The predicate is checked before sleeping, so after ReleaseWaits or with bytes present this
  // returns at once, and a boundMs of 0 never sleeps. The caller cannot tell a wake from a
  // timeout.
  self.changed_.wait_for(lock, std::chrono::milliseconds(boundMs), woken);
}

const char* ScriptedDriver::LastFailureDetail() {
  ScriptedDriver& self = Current();
  std::lock_guard lock(self.mutex_);
  // The pointer stays valid until SetLastFailureDetail replaces detail_.
  return self.detail_.c_str();
}

}  // namespace fakes
