// Finds a USB serial port (ttyUSB*, ttyACM*) by its USB device's product
// string or serial number, the way FTDI's driver finds a cable by description.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// Where sysfs and the device nodes live; moved for tests.
struct TtyRoots {
  std::string sysfs = "/sys";
  std::string dev = "/dev";
};

// ZYM_SYSFS_ROOT and ZYM_DEV_ROOT if set, else /sys and /dev.
TtyRoots TtyRootsFromEnvironment();

enum class UsbAttribute { Product, Serial };

// The device node (e.g. /dev/ttyUSB0) of the first port, in the order
// ttyACM0.., ttyUSB0.., whose USB device carries `wanted` as the attribute;
// "" if there is none.
std::string FindUsbTty(const TtyRoots& roots, UsbAttribute attribute, std::string_view wanted);
// Every such port, in the same order.
std::vector<std::string> FindUsbTtys(const TtyRoots& roots, UsbAttribute attribute,
                                     std::string_view wanted);
// The attribute of the USB device behind a device node (e.g. /dev/ttyUSB0);
// "" when it has none or is no USB port.
std::string UsbAttributeOfTty(const TtyRoots& roots, const std::string& node,
                              UsbAttribute attribute);

}  // namespace platform::linux_backend
