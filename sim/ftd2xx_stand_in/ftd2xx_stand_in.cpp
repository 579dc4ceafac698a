// A stand-in for FTDI's D2XX driver (libftd2xx.so on Linux, ftd2xx.dll on
// Windows) with the seven calls that zym-usb makes, for the end-to-end tests:
// it answers to one description, serves bytes from a file or pipe, fails the
// calls it is told to fail, and logs every call. On Linux it also has
// FT_SetEventNotification, as FTDI's Linux library has, unless it is built
// without it (ftd2xx_no_event, for the reader's fallback). FT_Close lets the
// handle go, so that a reader that lost the cable can open it again.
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
//   ZYM_STANDIN_UNPLUGGED    file that, while it exists, is a pulled cable: the
//                            open handle is dead (FT_GetQueueStatus and FT_Read
//                            return FT_IO_ERROR, 4, from then on) and FT_OpenEx
//                            returns FT_DEVICE_NOT_FOUND (2); once it is gone the
//                            cable is back and FT_OpenEx opens it again. Bytes
//                            the input held meanwhile are lost.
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
//                              FT_Close
//                            (arguments in the order of the call, handles left out)
#include <cstring>
#include <string>

#include "device.h"
#include "standin_export.h"

using platform::DWORD;
using platform::FT_HANDLE;
using platform::FT_STATUS;
using platform::UCHAR;
using platform::ULONG;
using platform::USHORT;
using namespace standin;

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
  if (Flags != platform::FT_OPEN_BY_DESCRIPTION || device.description != name || CableOut())
    return platform::FT_DEVICE_NOT_FOUND;

  EventsOnOpen();
  device.queue.clear();
  device.cableGone = false;
  device.lastChunk.reset();
  const std::string input = Environment("ZYM_STANDIN_INPUT");
  if (device.input.IsOpen() && device.input.Path() == input) {
    // Opened again (after a pull): what was sent meanwhile never arrives, and
    // a pipe is not waited for a second time.
    device.input.Drain();
  } else {
    device.input.Close();
    if (!input.empty() && !device.input.Open(input)) {
      std::fprintf(stderr, "ftd2xx stand-in: cannot open %s\n", input.c_str());
      return platform::FT_DEVICE_NOT_OPENED;
    }
  }
  device.open = true;
  *pHandle = &device;
  return platform::FT_OK;
}

STANDIN_EXPORT FT_STATUS FT_API FT_Close(FT_HANDLE ftHandle) {
  Log("FT_Close");
  if (!Valid(ftHandle)) return platform::FT_INVALID_HANDLE;
  EventsOnOpen();
  device.open = false;
  device.queue.clear();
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
  if (CableOut()) device.cableGone = true;
  if (!device.cableGone) Arrive();
  EventsOnQuery();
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
  if (CableOut()) device.cableGone = true;
  if (device.cableGone) return platform::FT_IO_ERROR;
  size_t n = device.queue.size();
  if (dwBytesToRead < n) n = dwBytesToRead;
  if (n > 0) std::memcpy(lpBuffer, device.queue.data(), n);
  device.queue.erase(device.queue.begin(), device.queue.begin() + static_cast<long>(n));
  *lpBytesReturned = static_cast<DWORD>(n);
  return platform::FT_OK;
}
