// The reader thread: polls the driver, reads what is queued and frames it into
// lines at each carriage return, handing every line to the main thread.
#include "app/zym_usb.h"
#include "device/d2xx_unit.h"

namespace ZYM_USB {
namespace {
constexpr unsigned char CarriageReturn = 13;
constexpr unsigned char LineFeed = 10;
// An idle reader waits at most this long for bytes, so that a stop request is
// seen soon while the processor stays free.
constexpr platform::DWORD ReceiveWaitBoundMs = 100;
}  // namespace

platform::ShortString<128> LineBuffer;

platform::DWORD BytesWaiting() {
  D2XXUnit::QueryRxQueue();
  return D2XXUnit::RxQueueCount;
}

TUSBThread::TUSBThread() {
  LineBuffer.Clear();
  Start();
}

void TUSBThread::Execute() {
  while (!Terminated()) {
    if (BytesWaiting() == 0) {
      D2XXUnit::WaitForReceive(ReceiveWaitBoundMs);
      continue;
    }
    // Ask again: more may have arrived since, and a read of what is queued
    // does not wait for the line.
    const platform::DWORD count = BytesWaiting();
    if (count == 0) continue;
    const platform::DWORD n = D2XXUnit::ReadDevice(count);
    // Every byte of the read is framed before the stop request is looked at again.
    for (platform::DWORD i = 0; i < n; ++i) {
      const unsigned char byte = D2XXUnit::InBuffer[i];
      if (byte == CarriageReturn) {
        // An error raised in HandleLine comes back here and ends the body.
        Synchronize(&TUSBThread::HandleLine);
        LineBuffer.Clear();
      } else if (byte != LineFeed) {
        LineBuffer.Append(static_cast<char>(byte));  // dropped once the line holds 128
      }
    }
  }
}

}  // namespace ZYM_USB
