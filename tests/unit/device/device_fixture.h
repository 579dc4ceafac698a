// A fresh device layer on the scripted driver and the fake application.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "device/d2xx_unit.h"
#include "platform/fake/fake_application.h"
#include "platform/fake/scripted_driver.h"

class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() {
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
  }

  platform::fake::FakeApplication app;
  platform::fake::ScriptedDriver driver;
};
