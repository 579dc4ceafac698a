#include "platform/linux/driver/ftd2xx_library.h"

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "platform/cable_search.h"
#include "platform/receive_event.h"
#include "platform/windows_1252.h"

namespace platform::linux_backend {
namespace {

constexpr char kDefaultName[] = "libftd2xx.so";

// On Linux the driver's event is a handle of this form, whose condition the
// library signals when bytes arrive.
struct EVENT_HANDLE {
  pthread_cond_t eCondVar;
  pthread_mutex_t eMutex;
  int iVar;
};

EVENT_HANDLE receiveEvent;
bool eventMade = false;
bool eventFailed = false;

void* MakeEvent() {
  if (eventFailed) return nullptr;
  if (!eventMade) {
    // The monotonic clock, so that setting the wall clock neither stretches
    // nor cuts the bound.
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    const bool made = pthread_cond_init(&receiveEvent.eCondVar, &attributes) == 0 &&
                      pthread_mutex_init(&receiveEvent.eMutex, nullptr) == 0;
    pthread_condattr_destroy(&attributes);
    if (!made) {
      eventFailed = true;
      return nullptr;
    }
    receiveEvent.iVar = 0;
    eventMade = true;
  }
  return &receiveEvent;
}

// The library wakes the wait when bytes arrive. Its queue is not asked again
// under the event's lock (the library's own locks are unknown here), so a
// byte that lands between the reader's query and this wait is seen with the
// next signal or at the bound.
void WaitForEvent(FT_HANDLE ftHandle, DWORD boundMs) {
  if (boundMs == 0) return;
  if (!ArmReceiveEvent(ftHandle, MakeEvent)) {
    // Without the event: a short sleep, so that the reader neither spins on
    // the driver nor lets a reading wait long.
    const timespec oneMs{0, 1000000};
    nanosleep(&oneMs, nullptr);
    return;
  }
  timespec until;
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += static_cast<time_t>(boundMs / 1000);
  until.tv_nsec += static_cast<long>(boundMs % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  pthread_mutex_lock(&receiveEvent.eMutex);
  pthread_cond_timedwait(&receiveEvent.eCondVar, &receiveEvent.eMutex, &until);
  pthread_mutex_unlock(&receiveEvent.eMutex);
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

// Resolves a call that may be missing; the first missing one is named.
template <typename Function>
void ResolveOptional(void* library, const char* symbol, Function* function, const char** missing) {
  *function = reinterpret_cast<Function>(dlsym(library, symbol));
  if (*function == nullptr && *missing == nullptr) *missing = symbol;
}

void SayPaceMissing(const char* library, const char* symbol) {
  std::fprintf(stderr, "zym-usb: %s has no %s; the cable keeps the chip's default pace\n", library,
               symbol);
  std::fflush(stderr);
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
      load.error = Ansi(std::string("FTDI-Treiber ") + name + " nicht ladbar: " + (why ? why : ""));
      load.mend = Ansi(
          "ZYM_FTD2XX_LIBRARY auf FTDIs libftd2xx.so zeigen lassen oder die Variable entfernen: "
          "dann liest zym-usb das Kabel über den seriellen Anschluss des Kernels.");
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
    // As on Windows, in the language of the other boxes.
    load.error = std::string(name) + ": Funktion " + missing + " nicht gefunden";
    load.mend = Ansi(
        "Einen aktuellen D2XX-Treiber von FTDI installieren, oder ihn entfernen: dann liest "
        "zym-usb das Kabel über den seriellen Anschluss des Kernels.");
    return load;
  }
  f.WaitForReceive = WaitForEvent;
  // Optional: without it a pulled cable's handle is simply dropped.
  f.FT_Close = reinterpret_cast<decltype(f.FT_Close)>(dlsym(library, "FT_Close"));
  // Optional too: without it the wait is the short sleep.
  InstallReceiveEvent(&f, reinterpret_cast<SetEventNotificationFunction>(
                              dlsym(library, "FT_SetEventNotification")));
  // Optional as well: the chip's pace. An old library reads at the chip's
  // default pace, which is worth one line.
  const char* paceMissing = nullptr;
  ResolveOptional(library, "FT_SetLatencyTimer", &f.FT_SetLatencyTimer, &paceMissing);
  ResolveOptional(library, "FT_SetChars", &f.FT_SetChars, &paceMissing);
  if (paceMissing != nullptr) SayPaceMissing(name, paceMissing);
  // Where the library lists its devices, a second instance takes the next
  // free cable.
  InstallCableSearch(
      &f, reinterpret_cast<CreateDeviceInfoListFunction>(dlsym(library, "FT_CreateDeviceInfoList")),
      reinterpret_cast<GetDeviceInfoListFunction>(dlsym(library, "FT_GetDeviceInfoList")));
  *functions = f;
  load.result = LibraryLoad::Loaded;
  return load;  // the library stays loaded for the whole run
}

}  // namespace platform::linux_backend
