// Puts the device layer's module state back to its values at program start.
// Those values are taken from the program's own initialisers before any test
// runs (the variables are constant-initialised), not restated here: a test of
// start-up then sees what the program really starts with.
#pragma once

#include <cstring>

#include "device/d2xx_unit.h"

struct DeviceStateAtStart {
  platform::FT_HANDLE deviceHandle = D2XXUnit::DeviceHandle;
  platform::DWORD baudRate = D2XXUnit::BaudRate;
  platform::UCHAR dataBits = D2XXUnit::DataBits;
  platform::UCHAR stopBits = D2XXUnit::StopBits;
  platform::UCHAR parity = D2XXUnit::Parity;
  platform::USHORT flowControl = D2XXUnit::FlowControl;
  platform::UCHAR xonChar = D2XXUnit::XonChar;
  platform::UCHAR xoffChar = D2XXUnit::XoffChar;
  platform::DWORD rxQueueCount = D2XXUnit::RxQueueCount;
};

inline const DeviceStateAtStart kDeviceStateAtStart;

inline void ResetDeviceState() {
  using namespace D2XXUnit;
  const DeviceStateAtStart& start = kDeviceStateAtStart;
  DeviceHandle = start.deviceHandle;
  BaudRate = start.baudRate;
  DataBits = start.dataBits;
  StopBits = start.stopBits;
  Parity = start.parity;
  FlowControl = start.flowControl;
  XonChar = start.xonChar;
  XoffChar = start.xoffChar;
  RxQueueCount = start.rxQueueCount;
  // Zero-initialised at start: nothing to take.
  std::memset(InBuffer, 0, sizeof InBuffer);
  std::memset(DeviceDescription, 0, sizeof DeviceDescription);
  FailureReported = false;
  WaitForCable = false;
  CableLost = false;
}
