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

template <typename Function>
bool Resolve(void* library, const char* symbol, Function* function) {
  void* address = dlsym(library, symbol);
  if (address == nullptr) return false;
  *function = reinterpret_cast<Function>(address);
  return true;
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
  if (!Resolve(library, "FT_OpenEx", &f.FT_OpenEx))
    missing = "FT_OpenEx";
  else if (!Resolve(library, "FT_SetBaudRate", &f.FT_SetBaudRate))
    missing = "FT_SetBaudRate";
  else if (!Resolve(library, "FT_SetDataCharacteristics", &f.FT_SetDataCharacteristics))
    missing = "FT_SetDataCharacteristics";
  else if (!Resolve(library, "FT_SetFlowControl", &f.FT_SetFlowControl))
    missing = "FT_SetFlowControl";
  else if (!Resolve(library, "FT_Purge", &f.FT_Purge))
    missing = "FT_Purge";
  else if (!Resolve(library, "FT_GetQueueStatus", &f.FT_GetQueueStatus))
    missing = "FT_GetQueueStatus";
  else if (!Resolve(library, "FT_Read", &f.FT_Read))
    missing = "FT_Read";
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
