// Finding the cable's tty in sysfs by the USB device's product string.
#include "platform/linux/driver/tty_search.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "test_support.h"

namespace platform::linux_backend {
namespace {

// dir is declared before sysfs, so it is built first and destroyed last, as the reference held by
// FakeSysfs needs.
class TtySearchTest : public ::testing::Test {
 protected:
  TtySearchTest() : sysfs(dir) {}
  // Points the search at the fake tree instead of /sys and /dev.
  TtyRoots Roots() const { return {sysfs.SysfsRoot(), sysfs.DevRoot()}; }
  std::string Find(std::string_view product) {
    return FindUsbTty(Roots(), UsbAttribute::Product, product);
  }

  platform_linux_test::TempDir dir;
  platform_linux_test::FakeSysfs sysfs;
};

TEST_F(TtySearchTest, FindsTheTtyUsbWhoseDeviceCarriesTheProductString) {
  sysfs.AddTtyUsb("ttyUSB0", "FT232R USB UART", "A10", "");
  sysfs.AddTtyUsb("ttyUSB1", "ZYM / USB", "A11", "");
  // The result is the dev root plus the tty name, even though no node was created under dev.
  EXPECT_EQ(Find("ZYM / USB"), sysfs.DevRoot() + "/ttyUSB1");
  EXPECT_EQ(Find("FT232R USB UART"), sysfs.DevRoot() + "/ttyUSB0");
}

TEST_F(TtySearchTest, FindsATtyAcmOneLevelNearerToItsDevice) {
  sysfs.AddTtyUsb("ttyUSB0", "FT232R USB UART", "", "");
  sysfs.AddTtyAcm("ttyACM0", "ZYM / USB", "");
  EXPECT_EQ(Find("ZYM / USB"), sysfs.DevRoot() + "/ttyACM0");
}

TEST_F(TtySearchTest, FindsByTheSerialNumberToo) {
  sysfs.AddTtyUsb("ttyUSB0", "ZYM / USB", "A10", "");
  sysfs.AddTtyUsb("ttyUSB1", "ZYM / USB", "B22", "");
  EXPECT_EQ(FindUsbTty(Roots(), UsbAttribute::Serial, "B22"), sysfs.DevRoot() + "/ttyUSB1");
  EXPECT_EQ(FindUsbTty(Roots(), UsbAttribute::Serial, "C33"), "");
}

TEST_F(TtySearchTest, NoMatchGivesNothing) {
  // The root hub above every port carries "ZYM / USB" as its product; a port
  // whose own device has none must not inherit it, nor a port with another one.
  sysfs.AddTtyUsb("ttyUSB0", "FT232R USB UART", "", "");
  // This device has no product file, while the root hub above it reads "ZYM / USB".
  sysfs.AddTtyAcm("ttyACM0", "", "");
  EXPECT_EQ(Find("ZYM / USB"), "");
  // Only the whole string matches; the newline written after each product must not stop "ZYM /
  // USB" from matching, and a mere prefix must not match.
  EXPECT_EQ(Find("ZYM / US"), "");
  EXPECT_EQ(Find(""), "");
}

TEST_F(TtySearchTest, TakesTheFirstMatchInNumericOrder) {
  // Added first and lexically smaller as well, so only numeric order makes ttyUSB2 the answer.
  sysfs.AddTtyUsb("ttyUSB10", "ZYM / USB", "", "");
  sysfs.AddTtyUsb("ttyUSB2", "ZYM / USB", "", "");
  EXPECT_EQ(Find("ZYM / USB"), sysfs.DevRoot() + "/ttyUSB2");
}

TEST_F(TtySearchTest, NoSysfsGivesNothing) {
  EXPECT_EQ(FindUsbTty({dir.Path() + "/nowhere", "/dev"}, UsbAttribute::Product, "ZYM / USB"), "");
}

TEST_F(TtySearchTest, RootsComeFromTheEnvironment) {
  // The environment is shared by the whole process, so both variables are unset before and after,
  // leaving the defaults for other tests.
  unsetenv("ZYM_SYSFS_ROOT");
  unsetenv("ZYM_DEV_ROOT");
  EXPECT_EQ(TtyRootsFromEnvironment().sysfs, "/sys");
  EXPECT_EQ(TtyRootsFromEnvironment().dev, "/dev");
  setenv("ZYM_SYSFS_ROOT", "/tmp/s", 1);
  setenv("ZYM_DEV_ROOT", "/tmp/d", 1);
  EXPECT_EQ(TtyRootsFromEnvironment().sysfs, "/tmp/s");
  EXPECT_EQ(TtyRootsFromEnvironment().dev, "/tmp/d");
  unsetenv("ZYM_SYSFS_ROOT");
  unsetenv("ZYM_DEV_ROOT");
}

}  // namespace
}  // namespace platform::linux_backend
