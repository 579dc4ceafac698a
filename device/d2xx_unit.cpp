#include "device/d2xx_unit.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace D2XXUnit {

FT_HANDLE DeviceHandle = nullptr;
DWORD BaudRate = 0;
UCHAR DataBits = 0;
UCHAR StopBits = 0;
UCHAR Parity = 0;
USHORT FlowControl = 0;
UCHAR XonChar = 17;
UCHAR XoffChar = 19;
char DeviceDescription[DeviceDescriptionSize] = {};
DWORD RxQueueCount = 0;
BYTE InBuffer[InBufferSize] = {};

namespace {
const platform::DriverFunctions& Ft() {
  return platform::Driver();
}
}  // namespace

void StoreDescription(const char* text) {
  const std::size_t n = std::min<std::size_t>(std::strlen(text), DeviceDescriptionSize - 1);
  std::memcpy(DeviceDescription, text, n);
  DeviceDescription[n] = '\0';
}

FT_STATUS OpenDevice(const char* description) {
  StoreDescription(description);
  FT_STATUS status =
      Ft().FT_OpenEx(DeviceDescription, platform::FT_OPEN_BY_DESCRIPTION, &DeviceHandle);
  ReportDriverError("ZYM --> USB Kabel nicht angeschlossen", status, "FT_OpenEx");
  return status;
}

FT_STATUS ApplyBaudRate() {
  FT_STATUS status = Ft().FT_SetBaudRate(DeviceHandle, BaudRate);
  ReportDriverError("FT_SetBaudRate", status);
  return status;
}

FT_STATUS ApplyDataCharacteristics() {
  FT_STATUS status = Ft().FT_SetDataCharacteristics(DeviceHandle, DataBits, StopBits, Parity);
  ReportDriverError("FT_SetDataCharacteristics", status);
  return status;
}

FT_STATUS ApplyFlowControl() {
  FT_STATUS status = Ft().FT_SetFlowControl(DeviceHandle, FlowControl, XonChar, XoffChar);
  ReportDriverError("FT_SetFlowControl", status);
  return status;
}

FT_STATUS PurgeReceive() {
  FT_STATUS status = Ft().FT_Purge(DeviceHandle, platform::FT_PURGE_RX);
  ReportDriverError("FT_Purge RX", status, "FT_Purge");
  return status;
}

FT_STATUS QueryRxQueue() {
  FT_STATUS status = Ft().FT_GetQueueStatus(DeviceHandle, &RxQueueCount);
  ReportDriverError("FT_GetQueueStatus", status);
  return status;
}

DWORD ReadDevice(DWORD count) {
  // More than the buffer holds stays queued for the next poll.
  if (count > InBufferSize) count = InBufferSize;
  DWORD returned = 0;
  FT_STATUS status = Ft().FT_Read(DeviceHandle, InBuffer, count, &returned);
  ReportDriverError("FT_Read", status);
  // The caller walks this many bytes of InBuffer: never let a driver's count
  // point behind what was asked for.
  return returned < count ? returned : count;
}

void WaitForReceive(DWORD boundMs) {
  if (Ft().WaitForReceive != nullptr) {
    Ft().WaitForReceive(DeviceHandle, boundMs);
  } else {
    // A driver without a wait: give the processor back for a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace D2XXUnit
