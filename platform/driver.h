// The driver seam: FTDI's D2XX calls under their published names and
// signatures. The device layer calls them through one table, set at start-up,
// so a backend is a set of functions: ftd2xx.dll's own exports on Windows,
// libftd2xx.so or the kernel tty on Linux, a scripted recorder in tests.
#pragma once

#include "platform/win_types.h"

#if defined(_WIN32) && !defined(_WIN64)
#define FT_API __stdcall
#else
#define FT_API
#endif

namespace platform {

using FT_STATUS = ULONG;
using FT_HANDLE = void*;

enum : FT_STATUS {
  FT_OK = 0,
  FT_INVALID_HANDLE = 1,
  FT_DEVICE_NOT_FOUND = 2,
  FT_DEVICE_NOT_OPENED = 3,
  FT_IO_ERROR = 4,
  FT_INSUFFICIENT_RESOURCES = 5,
  FT_INVALID_PARAMETER = 6,
  FT_INVALID_BAUD_RATE = 7,
};

constexpr DWORD FT_OPEN_BY_SERIAL_NUMBER = 1;
constexpr DWORD FT_OPEN_BY_DESCRIPTION = 2;
constexpr UCHAR FT_BITS_8 = 8;
constexpr UCHAR FT_BITS_7 = 7;
constexpr UCHAR FT_STOP_BITS_1 = 0;
constexpr UCHAR FT_STOP_BITS_2 = 2;
constexpr UCHAR FT_PARITY_NONE = 0;
constexpr USHORT FT_FLOW_NONE = 0x0000;
constexpr ULONG FT_PURGE_RX = 1;
constexpr ULONG FT_PURGE_TX = 2;

struct CableIdentity {
  char serial[16] = {};  // NUL-terminated
  DWORD alike = 0;
};

struct DriverFunctions {
  FT_STATUS(FT_API* FT_OpenEx)(void* pArg1, DWORD Flags, FT_HANDLE* pHandle) = nullptr;
  FT_STATUS(FT_API* FT_SetBaudRate)(FT_HANDLE ftHandle, ULONG BaudRate) = nullptr;
  FT_STATUS(FT_API* FT_SetDataCharacteristics)
  (FT_HANDLE ftHandle, UCHAR WordLength, UCHAR StopBits, UCHAR Parity) = nullptr;
  FT_STATUS(FT_API* FT_SetFlowControl)
  (FT_HANDLE ftHandle, USHORT FlowControl, UCHAR XonChar, UCHAR XoffChar) = nullptr;
  FT_STATUS(FT_API* FT_Purge)(FT_HANDLE ftHandle, ULONG Mask) = nullptr;
  FT_STATUS(FT_API* FT_GetQueueStatus)(FT_HANDLE ftHandle, DWORD* dwRxBytes) = nullptr;
  FT_STATUS(FT_API* FT_Read)
  (FT_HANDLE ftHandle, void* lpBuffer, DWORD dwBytesToRead, DWORD* lpBytesReturned) = nullptr;

  // Optional: lets the handle go, so that a cable that was pulled can be
  // opened again (--reconnect). Without it the handle is simply dropped.
  FT_STATUS(FT_API* FT_Close)(FT_HANDLE ftHandle) = nullptr;

  // Optional: the chip's pace. It holds received bytes that do not fill a
  // packet until the latency timer runs out (16 ms by default) or the event
  // character arrives. Without them the chip keeps its default pace.
  FT_STATUS(FT_API* FT_SetLatencyTimer)(FT_HANDLE ftHandle, UCHAR ucLatency) = nullptr;
  FT_STATUS(FT_API* FT_SetChars)
  (FT_HANDLE ftHandle, UCHAR EventChar, UCHAR EventCharEnabled, UCHAR ErrorChar,
   UCHAR ErrorCharEnabled) = nullptr;

  // Optional: the cable the last open took, for the window's tooltip: its
  // serial number ("" when unknown) and how many cables with the description
  // it was opened by are plugged in (0 when unknown).
  void (*IdentifyCable)(FT_HANDLE ftHandle, CableIdentity* identity) = nullptr;

  // Returns when received bytes are waiting, or after boundMs at the latest.
  // A backend that cannot wait on the driver sleeps for at most the bound.
  void (*WaitForReceive)(FT_HANDLE ftHandle, DWORD boundMs) = nullptr;

  // Optional: why the last failing call failed and how to mend it, for the
  // standard-error line of a failure report; nullptr or "" when nothing is known.
  const char* (*LastFailureDetail)() = nullptr;
};

// The driver in use, set once at start-up (or by a test) before the cable is opened.
const DriverFunctions& Driver();
void SetDriver(const DriverFunctions& functions);

}  // namespace platform
