/*
 * Picks the driver: without a device path it tries FTDI's library first and installs it once
 * loaded, while a broken library stops the choice with its error and mend. When the library is
 * absent, or a path is given, the kernel tty driver is configured and then installed.
 */
#include "platform/linux/driver/driver_choice.h"

#include "platform/driver.h"
#include "platform/linux/driver/ftd2xx_library.h"
#include "platform/linux/driver/tty_driver.h"
#include "platform/linux/driver/tty_search.h"

namespace platform::linux_backend {

DriverProblem ChooseDriver(const char* devicePath) {
  if (devicePath == nullptr) {
    DriverFunctions library;
    const LibraryLoad load = LoadFtd2xxLibrary(&library);
    if (load.result == LibraryLoad::Broken) return {load.error, load.mend};
    if (load.result == LibraryLoad::Loaded) {
      SetDriver(library);
      return {};
    }
  }
  SetTtyRoots(TtyRootsFromEnvironment());
  // A null path makes the tty driver search by USB attribute.
  SetTtyDevicePath(devicePath);
  SetDriver(TtyDriver());
  return {};
}

}  // namespace platform::linux_backend
