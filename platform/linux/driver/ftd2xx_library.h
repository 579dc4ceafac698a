// FTDI's own Linux driver, libftd2xx.so, used as it is when the loader finds it.
#pragma once

#include <string>

#include "platform/driver.h"

namespace platform::linux_backend {

struct LibraryLoad {
  enum Result { Absent, Loaded, Broken } result = Absent;
  std::string error;  // for Broken: the text of the error box
  std::string mend;   // and its second line: what to do
};

// Loads `name` (nullptr: ZYM_FTD2XX_LIBRARY if set, else "libftd2xx.so") and
// resolves the seven calls into *functions. Absent when the default library is
// not there; Broken when a library named by ZYM_FTD2XX_LIBRARY cannot be
// loaded or a library lacks one of the seven calls.
LibraryLoad LoadFtd2xxLibrary(DriverFunctions* functions, const char* name = nullptr);

}  // namespace platform::linux_backend
