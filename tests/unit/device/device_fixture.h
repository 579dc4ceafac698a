// A fresh device layer on the scripted driver and the fake application.
#pragma once

#include <gtest/gtest.h>

#include "device_state.h"
#include "tests/fakes/fake_application.h"
#include "tests/fakes/scripted_driver.h"

class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() { ResetDeviceState(); }

  fakes::FakeApplication app;
  fakes::ScriptedDriver driver;
};
