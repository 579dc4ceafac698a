// D2XXUnit: the one cable, its line settings and its receive buffer, with one
// operation per driver call. Every operation reports a failed call itself and
// does not come back from it, so a caller that gets control back knows the call
// succeeded. The driver is reached only through platform::Driver().
#pragma once

#include <atomic>
#include <string>

#include "platform/driver.h"

namespace D2XXUnit {

using platform::BYTE;
using platform::DWORD;
using platform::FT_HANDLE;
using platform::FT_STATUS;
using platform::UCHAR;
using platform::USHORT;

constexpr DWORD InBufferSize = 32768;
constexpr DWORD DeviceDescriptionSize = 50;  // 49 characters and the NUL

// The handle: written where the cable is opened and let go, on the main thread at
// start-up before the reader thread exists, and with --reconnect by the reader
// thread alone once it runs.
extern FT_HANDLE DeviceHandle;
// The line settings: written by the start-up before the reader thread exists,
// only read afterwards.
extern DWORD BaudRate;
extern UCHAR DataBits;
extern UCHAR StopBits;
extern UCHAR Parity;
extern USHORT FlowControl;
extern UCHAR XonChar;   // 17 (DC1)
extern UCHAR XoffChar;  // 19 (DC3)
extern char DeviceDescription[DeviceDescriptionSize];
// With --serial: the serial number handed to FT_OpenEx instead (at most 49
// characters and the NUL).
extern char DeviceSerialNumber[DeviceDescriptionSize];

// The reader thread's alone once it runs.
extern DWORD RxQueueCount;
extern BYTE InBuffer[InBufferSize];

FT_STATUS OpenDevice(const char* description);
// The same open by the cable's serial number, with the same prefix.
FT_STATUS OpenDeviceBySerial(const char* serialNumber);
// The open cable's serial number and how many cables like it are plugged in,
// where the driver knows (else empty and 0).
platform::CableIdentity IdentifyOpenCable();
FT_STATUS ApplyBaudRate();
FT_STATUS ApplyDataCharacteristics();
FT_STATUS ApplyFlowControl();
FT_STATUS PurgeReceive();
// The chip's pace, asked for after the set-up: the latency timer in ms, and
// the event character that sends what the chip holds at once. Neither is a
// fault: a driver without the call is left at its default pace silently, one
// that refuses it with one line on standard error. True when the driver took it.
bool ApplyLatencyTimer(UCHAR milliseconds);
bool ApplyEventChar(UCHAR eventChar);
// Leaves the count in RxQueueCount.
FT_STATUS QueryRxQueue();
// Reads at most InBufferSize bytes into InBuffer, from its start; what else is
// queued stays queued for the next read. Returns the number of bytes placed.
DWORD ReadDevice(DWORD count);
// Returns when received bytes are waiting, or after boundMs at the latest.
void WaitForReceive(DWORD boundMs);

// Lets the open handle go (FT_Close where the driver has it) and forgets it.
void CloseDevice();

// With --reconnect: a status that means the cable is missing (2, device not
// found; 4, I/O error) is not reported; the operation sets CableLost and
// returns, so that the caller can wait for the cable. Set by the start-up
// before the open, and by the settings dialog while the reader runs. Every
// other failure is reported as always.
extern std::atomic<bool> WaitForCable;
constexpr bool MeansNoCable(FT_STATUS status) {
  return status == platform::FT_DEVICE_NOT_FOUND || status == platform::FT_IO_ERROR;
}
// Set by the operation that met a missing cable; whoever handles it clears it.
// Used by one thread at a time: the start-up, then the reader thread.
extern bool CableLost;

// Copies at most 49 characters of text into DeviceDescription, NUL-terminated.
void StoreDescription(const char* text);

// The text of the failure report for a call's prefix and status.
std::string DriverErrorText(const char* prefix, FT_STATUS status);
// The cause and the mend for a status, the box's second line where the driver
// knows no more (German, in the program's code page); empty for a status
// without a text.
std::string DriverErrorMend(FT_STATUS status);
// Status 0 returns at once. Any other status shows the error box, with the
// driver's cause (its LastFailureDetail) or DriverErrorMend on a second line,
// and ends the process with exit code 1. `call` names the driver call for the line on
// standard error of a status that has no text (nullptr: the prefix).
void ReportDriverError(const char* prefix, FT_STATUS status, const char* call = nullptr);
// Set as soon as a failure is being reported: if the window is closed while the
// box is still open, the process still ends with the failure's exit code.
extern std::atomic<bool> FailureReported;

}  // namespace D2XXUnit
