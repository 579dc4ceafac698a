// Which driver the program uses on Linux, chosen once at start-up.
#pragma once

#include <string>

namespace platform::linux_backend {

// With a device path (the program's --device PATH) the kernel tty at that path,
// whatever the description. Otherwise FTDI's libftd2xx.so if the loader finds it
// (ZYM_FTD2XX_LIBRARY=/path names another file), else the kernel tty whose USB
// product string equals the description. Installs the choice with
// platform::SetDriver. On success the problem's text is empty; otherwise the
// error box's text and its mend.
struct DriverProblem {
  std::string text;
  std::string mend;
};
DriverProblem ChooseDriver(const char* devicePath);

}  // namespace platform::linux_backend
