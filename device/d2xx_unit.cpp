#include "device/d2xx_unit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/application_title.h"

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
char DeviceSerialNumber[DeviceDescriptionSize] = {};
DWORD RxQueueCount = 0;
BYTE InBuffer[InBufferSize] = {};

std::atomic<bool> WaitForCable = false;
bool CableLost = false;

namespace {
const platform::DriverFunctions& Ft() {
  return platform::Driver();
}

// A missing cable is the caller's to wait for when --reconnect asks for it;
// everything else goes to the failure report.
void Report(const char* prefix, FT_STATUS status, const char* call = nullptr) {
  if (WaitForCable && MeansNoCable(status)) {
    CableLost = true;
    return;
  }
  ReportDriverError(prefix, status, call);
}

// A cable that cannot be opened is reported under the program's own name.
const std::string& OpenFailurePrefix() {
  static const std::string prefix =
      std::string(platform::ApplicationTitle) + " Kabel nicht angeschlossen";
  return prefix;
}

// A refused pace costs time, not readings: it is told, never reported.
bool Refused(const char* call, FT_STATUS status) {
  if (status == platform::FT_OK) return false;
  std::fprintf(stderr, "zym-usb: %s refused (status %u); the cable keeps the chip's default pace\n",
               call, static_cast<unsigned>(status));
  std::fflush(stderr);
  return true;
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
  Report(OpenFailurePrefix().c_str(), status, "FT_OpenEx");
  return status;
}

FT_STATUS OpenDeviceBySerial(const char* serialNumber) {
  const std::size_t n = std::min<std::size_t>(std::strlen(serialNumber), DeviceDescriptionSize - 1);
  std::memcpy(DeviceSerialNumber, serialNumber, n);
  DeviceSerialNumber[n] = '\0';
  FT_STATUS status =
      Ft().FT_OpenEx(DeviceSerialNumber, platform::FT_OPEN_BY_SERIAL_NUMBER, &DeviceHandle);
  Report("ZYM --> USB Kabel nicht angeschlossen", status, "FT_OpenEx");
  return status;
}

platform::CableIdentity IdentifyOpenCable() {
  platform::CableIdentity identity;
  if (Ft().IdentifyCable != nullptr && DeviceHandle != nullptr)
    Ft().IdentifyCable(DeviceHandle, &identity);
  identity.serial[sizeof identity.serial - 1] = '\0';
  return identity;
}

FT_STATUS ApplyBaudRate() {
  FT_STATUS status = Ft().FT_SetBaudRate(DeviceHandle, BaudRate);
  Report("FT_SetBaudRate", status);
  return status;
}

FT_STATUS ApplyDataCharacteristics() {
  FT_STATUS status = Ft().FT_SetDataCharacteristics(DeviceHandle, DataBits, StopBits, Parity);
  Report("FT_SetDataCharacteristics", status);
  return status;
}

FT_STATUS ApplyFlowControl() {
  FT_STATUS status = Ft().FT_SetFlowControl(DeviceHandle, FlowControl, XonChar, XoffChar);
  Report("FT_SetFlowControl", status);
  return status;
}

FT_STATUS PurgeReceive() {
  FT_STATUS status = Ft().FT_Purge(DeviceHandle, platform::FT_PURGE_RX);
  Report("FT_Purge RX", status, "FT_Purge");
  return status;
}

bool ApplyLatencyTimer(UCHAR milliseconds) {
  if (Ft().FT_SetLatencyTimer == nullptr) return false;
  return !Refused("FT_SetLatencyTimer", Ft().FT_SetLatencyTimer(DeviceHandle, milliseconds));
}

bool ApplyEventChar(UCHAR eventChar) {
  if (Ft().FT_SetChars == nullptr) return false;
  return !Refused("FT_SetChars", Ft().FT_SetChars(DeviceHandle, eventChar, 1, 0, 0));
}

FT_STATUS QueryRxQueue() {
  FT_STATUS status = Ft().FT_GetQueueStatus(DeviceHandle, &RxQueueCount);
  if (status != platform::FT_OK) RxQueueCount = 0;
  Report("FT_GetQueueStatus", status);
  return status;
}

DWORD ReadDevice(DWORD count) {
  // More than the buffer holds stays queued for the next poll.
  if (count > InBufferSize) count = InBufferSize;
  DWORD returned = 0;
  FT_STATUS status = Ft().FT_Read(DeviceHandle, InBuffer, count, &returned);
  Report("FT_Read", status);
  if (status != platform::FT_OK) return 0;  // a lost cable: what it held is gone
  // The caller walks this many bytes of InBuffer: never let a driver's count
  // point behind what was asked for.
  return returned < count ? returned : count;
}

void CloseDevice() {
  if (DeviceHandle != nullptr && Ft().FT_Close != nullptr) Ft().FT_Close(DeviceHandle);
  DeviceHandle = nullptr;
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
