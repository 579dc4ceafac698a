// The driver's seven calls on the kernel's serial tty (ftdi_sio, cdc_acm, or a
// pseudo-terminal standing in for the cable), with FT_Close for --reconnect
// and the wait for received bytes.
#pragma once

#include "platform/driver.h"
#include "platform/linux/driver/tty_search.h"

namespace platform::linux_backend {

DriverFunctions TtyDriver();

// nullptr: FT_OpenEx searches sysfs by description (or serial number);
// otherwise it opens this path and ignores what it is given.
void SetTtyDevicePath(const char* path);
void SetTtyRoots(const TtyRoots& roots);

// Lets the port go: FT_Close, after a pulled cable (--reconnect), and tests.
void CloseTty(FT_HANDLE handle);

}  // namespace platform::linux_backend
