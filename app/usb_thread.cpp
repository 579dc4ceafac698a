// The reader thread: polls the driver, reads what is queued and frames it into
// lines at each carriage return, handing every line to the main thread.
#include "app/connect_cable.h"
#include "app/reading_hold.h"
#include "app/zym_usb.h"
#include "device/d2xx_unit.h"

namespace ZYMUSB {
namespace {
constexpr unsigned char CarriageReturn = 13;
constexpr unsigned char LineFeed = 10;
// An idle reader waits at most this long for bytes, so that a stop request is
// seen soon while the processor stays free.
constexpr platform::DWORD ReceiveWaitBoundMs = 100;
}  // namespace

platform::ShortString<128> LineBuffer;
bool CableMissing = false;
// Twice a second: a cable that is back is found within a second.
unsigned ReconnectPeriodMs = 500;

namespace {
void ShowCableMissing() {
  Form1->Panel1.SetCaption(CableMissingText);
  ShowTitle(CableMissingTitle);
}

// As at start: the panel says the cable is ready, the title is the program's.
void ShowCableBack() {
  Form1->Panel1.SetCaption(CableReadyText);
  ShowTitle(ApplicationTitle);
}
}  // namespace

platform::DWORD BytesWaiting() {
  D2XXUnit::QueryRxQueue();
  return D2XXUnit::RxQueueCount;
}

TUSBThread::TUSBThread() {
  LineBuffer.Clear();
  Start();
}

void TUSBThread::LoseCable() {
  D2XXUnit::CableLost = false;
  ZYMUSB::SayCableMissing(false);  // before the close, while the driver still knows why
  D2XXUnit::CloseDevice();
  LineBuffer.Clear();  // not joined to what follows the return
  CableMissing = true;
  Synchronize(&ShowCableMissing);
}

void TUSBThread::AwaitCable() {
  while (!Terminated()) {
    if (ConnectCable()) {
      CableMissing = false;
      ZYMUSB::SayCableBack();
      Synchronize(&ShowCableBack);
      return;
    }
    if (WaitForTerminate(std::chrono::milliseconds(ReconnectPeriodMs))) return;
  }
}

void TUSBThread::Execute() {
  while (!Terminated()) {
    if (CableMissing) {
      AwaitCable();
      continue;
    }
    if (BytesWaiting() == 0) {
      if (D2XXUnit::CableLost) {
        LoseCable();
        continue;
      }
      D2XXUnit::WaitForReceive(ReceiveWaitBoundMs);
      continue;
    }
    // Ask again: more may have arrived since, and a read of what is queued
    // does not wait for the line.
    const platform::DWORD count = BytesWaiting();
    if (count == 0 && !D2XXUnit::CableLost) continue;
    const platform::DWORD n = D2XXUnit::CableLost ? 0 : D2XXUnit::ReadDevice(count);
    if (D2XXUnit::CableLost) {
      LoseCable();
      continue;
    }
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

}  // namespace ZYMUSB
