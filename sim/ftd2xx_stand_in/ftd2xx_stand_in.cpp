// A stand-in for FTDI's D2XX driver (libftd2xx.so on Linux, ftd2xx.dll on
// Windows) with the calls that zym-usb makes, for the end-to-end tests:
// it answers to one description, serves bytes from a file or pipe, fails the
// calls it is told to fail, and logs every call. On Linux it also has
// FT_SetEventNotification, as FTDI's Linux library has, unless it is built
// without it (ftd2xx_no_event, for the reader's fallback). FT_Close lets the
// handle go, so that a reader that lost the cable can open it again.
// FT_SetLatencyTimer and FT_SetChars (pace.cpp) are left out of ftd2xx
// in no_pace/, an old driver's.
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
//   ZYM_STANDIN_DEVICES      the cables plugged in, listed by FT_GetDeviceInfoList
//                            and opened by serial number too:
//                            "A1=ZYM / USB;B2=ZYM / USB=taken;C3=FT232R USB UART"
//                            (=taken: open in another process). Unset: the one
//                            cable of ZYM_STANDIN_DESCRIPTION, without a serial
//   ZYM_STANDIN_CLAIMS       folder of the claims that keep a cable to one process
//                            at a time, across processes (unset: none)
//   ZYM_STANDIN_INPUT        may hold {serial}: the opened cable's serial number
//   ZYM_STANDIN_LOG          file to append one line per call to, flushed at once:
//                              FT_OpenEx "ZYM / USB" 2
//                              FT_SetBaudRate 4800
//                              FT_SetDataCharacteristics 8 0 0
//                              FT_SetFlowControl 0 17 19
//                              FT_Purge 1
//                              FT_SetLatencyTimer 2
//                              FT_SetChars 13 1 0 0
//                              FT_GetQueueStatus
//                              FT_Read 6
//                              FT_SetEventNotification 1
//                              FT_Close
//                            (arguments in the order of the call, handles left out)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device.h"
#include "platform/cable_search.h"
#include "standin_export.h"

using platform::DWORD;
using platform::FT_HANDLE;
using platform::FT_STATUS;
using platform::UCHAR;
using platform::ULONG;
using platform::USHORT;
using namespace sim;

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
  std::string serial;
  if (device.listed.empty()) {
    if (Flags != platform::FT_OPEN_BY_DESCRIPTION || device.description != name || CableOut())
      return platform::FT_DEVICE_NOT_FOUND;
  } else {
    if (CableOut()) return platform::FT_DEVICE_NOT_FOUND;
    const Listed* chosen = nullptr;
    bool takenOne = false;
    for (const Listed& cable : device.listed) {
      const bool match = Flags == platform::FT_OPEN_BY_SERIAL_NUMBER ? cable.serial == name
                         : Flags == platform::FT_OPEN_BY_DESCRIPTION ? cable.description == name
                                                                     : false;
      if (!match) continue;
      if (TakenElsewhere(cable)) {
        takenOne = true;
        continue;
      }
      chosen = &cable;
      break;
    }
    if (chosen == nullptr)
      return takenOne ? platform::FT_DEVICE_NOT_OPENED : platform::FT_DEVICE_NOT_FOUND;
    serial = chosen->serial;
    if (!device.claims.empty() && !(device.claim != nullptr && device.serial == serial)) {
      void* claim = TakeClaim(device.claims + "/" + serial);
      if (claim == nullptr) return platform::FT_DEVICE_NOT_OPENED;
      DropClaim(device.claim);
      device.claim = claim;
    }
  }
  device.serial = serial;

  EventsOnOpen();
  device.queue.clear();
  device.cableGone = false;
  device.lastChunk.reset();
  std::string input = Environment("ZYM_STANDIN_INPUT");
  if (const size_t at = input.find("{serial}"); at != std::string::npos)
    input.replace(at, 8, serial);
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
  DropClaim(device.claim);
  device.claim = nullptr;
  return platform::FT_OK;
}

// The cables plugged in, as FTDI's driver lists them: one taken by another
// process shows its flag alone. Without ZYM_STANDIN_DEVICES, the one device,
// without a serial number; only a list that was asked for is logged.
namespace {
std::vector<sim::Listed> Cables() {
  Configure();
  if (!device.listed.empty()) return CableOut() ? std::vector<Listed>{} : device.listed;
  return {Listed{"", device.description, false}};
}
}  // namespace

STANDIN_EXPORT FT_STATUS FT_API FT_CreateDeviceInfoList(DWORD* lpdwNumDevs) {
  const std::vector<Listed> cables = Cables();
  if (!device.listed.empty()) Log("FT_CreateDeviceInfoList");
  if (lpdwNumDevs == nullptr) return platform::FT_INVALID_PARAMETER;
  *lpdwNumDevs = static_cast<DWORD>(cables.size());
  return platform::FT_OK;
}

STANDIN_EXPORT FT_STATUS FT_API FT_GetDeviceInfoList(platform::FT_DEVICE_LIST_INFO_NODE* pDest,
                                                     DWORD* lpdwNumDevs) {
  const std::vector<Listed> cables = Cables();
  if (!device.listed.empty()) Log("FT_GetDeviceInfoList");
  if (pDest == nullptr || lpdwNumDevs == nullptr) return platform::FT_INVALID_PARAMETER;
  const size_t n = cables.size() < *lpdwNumDevs ? cables.size() : *lpdwNumDevs;
  for (size_t i = 0; i < n; ++i) {
    platform::FT_DEVICE_LIST_INFO_NODE& node = pDest[i];
    std::memset(&node, 0, sizeof node);
    node.ID = 0x04036001;
    node.LocId = static_cast<DWORD>(0x11 + i);
    if (TakenElsewhere(cables[i])) {
      node.Flags = platform::FT_FLAGS_OPENED;
      continue;
    }
    std::snprintf(node.SerialNumber, sizeof node.SerialNumber, "%s", cables[i].serial.c_str());
    std::snprintf(node.Description, sizeof node.Description, "%s", cables[i].description.c_str());
  }
  *lpdwNumDevs = static_cast<DWORD>(n);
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
