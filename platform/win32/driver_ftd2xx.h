// The driver seam on Windows: FTDI's ftd2xx.dll, loaded when the program starts.
#pragma once

#include "platform/driver.h"

namespace platform::win32_backend {

// Loads ftd2xx.dll and resolves its seven calls by name. A missing file or
// function is shown in the error box and ends the process with exit code 1,
// so this needs the application backend set.
DriverFunctions LoadFtd2xx();

}  // namespace platform::win32_backend
