#include "platform/win32/driver_ftd2xx.h"

#include <cstdio>
#include <string>

#include "platform/application.h"
#include "platform/cable_search.h"
#include "platform/win32/windows_api.h"
#include "platform/windows_1252.h"

// timeBeginPeriod lives in winmm; declared here to spare <mmsystem.h>.
extern "C" __declspec(dllimport) UINT WINAPI timeBeginPeriod(UINT uPeriod);

namespace platform::win32 {
namespace {

constexpr char kDriverFile[] = "ftd2xx.dll";

// Not one of the seven: used, where the driver has it, to wait for received
// bytes instead of sleeping. The driver sets the event whenever a character arrives.
constexpr DWORD FT_EVENT_RXCHAR = 1;
using SetEventNotificationFunction = FT_STATUS(FT_API*)(FT_HANDLE ftHandle, DWORD Mask,
                                                        void* Param);

// Only the reader thread waits, so this state has one user.
SetEventNotificationFunction setEventNotification = nullptr;
decltype(DriverFunctions::FT_GetQueueStatus) getQueueStatus = nullptr;
HANDLE receiveEvent = nullptr;
FT_HANDLE armedHandle = nullptr;
// The handle the driver refused the event for (a dying one, during
// --reconnect): it is read by polling, and the next handle is armed afresh.
FT_HANDLE refusedHandle = nullptr;
bool fineTimer = false;

[[noreturn]] void Fail(const std::string& text, const char* mend) {
  platform::ShowErrorBox(text.c_str(), Ansi(mend).c_str());
  App().EndProcess(1);
  ExitProcess(1);  // not reached: the compiler does not see through the virtual call
}

bool ArmReceiveEvent(FT_HANDLE ftHandle) {
  if (armedHandle == ftHandle) return true;
  if (setEventNotification == nullptr || refusedHandle == ftHandle) return false;
  if (receiveEvent == nullptr) receiveEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (receiveEvent == nullptr ||
      setEventNotification(ftHandle, FT_EVENT_RXCHAR, receiveEvent) != FT_OK) {
    refusedHandle = ftHandle;
    return false;
  }
  armedHandle = ftHandle;
  return true;
}

void WaitForReceive(FT_HANDLE ftHandle, DWORD boundMs) {
  if (ArmReceiveEvent(ftHandle)) {
    // Auto-reset: a character that came in since the last queue query has
    // left the event set, so the wait returns at once.
    WaitForSingleObject(receiveEvent, boundMs);
    return;
  }
  // Without the event: look at the queue every millisecond until the bound.
  // Windows' default timer would make each of these sleeps last up to 15.6 ms.
  if (!fineTimer) {
    timeBeginPeriod(1);
    fineTimer = true;
  }
  const ULONGLONG end = GetTickCount64() + boundMs;
  do {
    Sleep(1);
    DWORD waiting = 0;
    // A failing query returns too: the reader's own query then reports it.
    if (getQueueStatus(ftHandle, &waiting) != FT_OK || waiting > 0) return;
  } while (GetTickCount64() < end);
}

decltype(DriverFunctions::FT_Close) driverClose = nullptr;

// The event was armed (or refused) for the handle that goes: a handle opened
// later, even one of the same value, is armed afresh.
FT_STATUS FT_API CloseAndDisarm(FT_HANDLE ftHandle) {
  if (armedHandle == ftHandle) armedHandle = nullptr;
  if (refusedHandle == ftHandle) refusedHandle = nullptr;
  return driverClose(ftHandle);
}

template <typename Function>
void Resolve(HMODULE dll, const char* name, Function& slot) {
  const FARPROC address = GetProcAddress(dll, name);
  if (address == nullptr) {
    Fail(std::string(kDriverFile) + ": Funktion " + name + " nicht gefunden",
         "Einen aktuellen D2XX-Treiber von FTDI installieren (FTDIs Treiberpaket) und zym-usb neu "
         "starten.");
  }
  slot = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

// Resolves a call that may be missing; the first missing one is named.
template <typename Function>
void ResolveOptional(HMODULE dll, const char* name, Function& slot, const char** missing) {
  slot = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  if (slot == nullptr && *missing == nullptr) *missing = name;
}

}  // namespace

DriverFunctions LoadFtd2xx() {
  // The driver lives beside the program or in the system folder; the current
  // folder is no place to load it from.
  SetDllDirectoryA("");
  const HMODULE dll = LoadLibraryA(kDriverFile);
  if (dll == nullptr) {
    Fail(std::string(kDriverFile) + " nicht gefunden - ist der FTDI-Treiber (D2XX) installiert?",
         "Den D2XX-Treiber von FTDI installieren (Windows Update tut es meist, wenn das Kabel zum "
         "ersten Mal eingesteckt wird) und zym-usb neu starten.");
  }

  DriverFunctions functions;
  Resolve(dll, "FT_OpenEx", functions.FT_OpenEx);
  Resolve(dll, "FT_SetBaudRate", functions.FT_SetBaudRate);
  Resolve(dll, "FT_SetDataCharacteristics", functions.FT_SetDataCharacteristics);
  Resolve(dll, "FT_SetFlowControl", functions.FT_SetFlowControl);
  Resolve(dll, "FT_Purge", functions.FT_Purge);
  Resolve(dll, "FT_GetQueueStatus", functions.FT_GetQueueStatus);
  Resolve(dll, "FT_Read", functions.FT_Read);

  const FARPROC notify = GetProcAddress(dll, "FT_SetEventNotification");
  setEventNotification =
      reinterpret_cast<SetEventNotificationFunction>(reinterpret_cast<void*>(notify));
  getQueueStatus = functions.FT_GetQueueStatus;
  functions.WaitForReceive = WaitForReceive;
  // Optional: without it a pulled cable's handle is simply dropped.
  driverClose = reinterpret_cast<decltype(driverClose)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "FT_Close")));
  if (driverClose != nullptr) functions.FT_Close = CloseAndDisarm;
  // Optional as well: the chip's pace. An old driver reads at the chip's
  // default pace, which is worth one line.
  const char* paceMissing = nullptr;
  ResolveOptional(dll, "FT_SetLatencyTimer", functions.FT_SetLatencyTimer, &paceMissing);
  ResolveOptional(dll, "FT_SetChars", functions.FT_SetChars, &paceMissing);
  if (paceMissing != nullptr) {
    std::fprintf(stderr, "zym-usb: %s has no %s; the cable keeps the chip's default pace\n",
                 kDriverFile, paceMissing);
    std::fflush(stderr);
  }
  // Where the driver lists its devices, a second instance takes the next
  // free cable.
  InstallCableSearch(&functions,
                     reinterpret_cast<CreateDeviceInfoListFunction>(
                         reinterpret_cast<void*>(GetProcAddress(dll, "FT_CreateDeviceInfoList"))),
                     reinterpret_cast<GetDeviceInfoListFunction>(
                         reinterpret_cast<void*>(GetProcAddress(dll, "FT_GetDeviceInfoList"))));
  return functions;
}

}  // namespace platform::win32
