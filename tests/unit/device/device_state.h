// Puts the device layer's module state back to its values at program start.
#pragma once

#include <cstring>

#include "device/d2xx_unit.h"

inline void ResetDeviceState() {
  using namespace D2XXUnit;
  DeviceHandle = nullptr;
  BaudRate = 0;
  DataBits = StopBits = Parity = 0;
  FlowControl = 0;
  XonChar = 17;
  XoffChar = 19;
  RxQueueCount = 0;
  std::memset(InBuffer, 0, sizeof InBuffer);
  std::memset(DeviceDescription, 0, sizeof DeviceDescription);
  FailureReported = false;
  WaitForCable = false;
  CableLost = false;
}
