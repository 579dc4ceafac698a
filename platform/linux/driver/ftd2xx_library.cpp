#include "platform/linux/driver/ftd2xx_library.h"

#include <dlfcn.h>
#include <time.h>

#include <cstdlib>

namespace platform::linux_backend {
namespace {

constexpr char kDefaultName[] = "libftd2xx.so";

// The library's event API is not used, so the wait is a short sleep: the
// reader neither spins on the driver nor lets a reading wait long.
void WaitBriefly(FT_HANDLE, DWORD boundMs) {
  if (boundMs == 0) return;
  const timespec oneMs{0, 1000000};
  nanosleep(&oneMs, nullptr);
}

// Names the first symbol that the library lacks in `missing`; after that,
// resolves nothing more.
template <typename Function>
void Resolve(void* library, const char* symbol, Function* function, const char** missing) {
  if (*missing != nullptr) return;
  void* address = dlsym(library, symbol);
  if (address == nullptr) {
    *missing = symbol;
    return;
  }
  *function = reinterpret_cast<Function>(address);
}

}  // namespace

LibraryLoad LoadFtd2xxLibrary(DriverFunctions* functions, const char* name) {
  LibraryLoad load;
  bool named = name != nullptr;
  if (!named) {
    const char* fromEnvironment = std::getenv("ZYM_FTD2XX_LIBRARY");
    named = fromEnvironment != nullptr && *fromEnvironment != '\0';
    name = named ? fromEnvironment : kDefaultName;
  }
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    if (named) {
      const char* why = dlerror();
      load.result = LibraryLoad::Broken;
      load.error = std::string("cannot load the FTDI driver ") + name + ": " + (why ? why : "");
    }
    return load;
  }

  DriverFunctions f;
  const char* missing = nullptr;
  Resolve(library, "FT_OpenEx", &f.FT_OpenEx, &missing);
  Resolve(library, "FT_SetBaudRate", &f.FT_SetBaudRate, &missing);
  Resolve(library, "FT_SetDataCharacteristics", &f.FT_SetDataCharacteristics, &missing);
  Resolve(library, "FT_SetFlowControl", &f.FT_SetFlowControl, &missing);
  Resolve(library, "FT_Purge", &f.FT_Purge, &missing);
  Resolve(library, "FT_GetQueueStatus", &f.FT_GetQueueStatus, &missing);
  Resolve(library, "FT_Read", &f.FT_Read, &missing);
  if (missing != nullptr) {
    dlclose(library);
    load.result = LibraryLoad::Broken;
    load.error = std::string("the FTDI driver ") + name + " lacks the function " + missing;
    return load;
  }
  f.WaitForReceive = WaitBriefly;
  *functions = f;
  load.result = LibraryLoad::Loaded;
  return load;  // the library stays loaded for the whole run
}

}  // namespace platform::linux_backend
