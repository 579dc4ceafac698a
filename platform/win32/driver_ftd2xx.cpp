#include "platform/win32/driver_ftd2xx.h"

#include <cstdio>
#include <string>

#include "platform/application.h"
#include "platform/cable_search.h"
#include "platform/receive_event.h"
#include "platform/win32/windows_api.h"
#include "platform/windows_1252.h"

// timeBeginPeriod lives in winmm; declared here to spare <mmsystem.h>.
extern "C" __declspec(dllimport) UINT WINAPI timeBeginPeriod(UINT uPeriod);

namespace platform::win32_backend {
namespace {

constexpr char kDriverFile[] = "ftd2xx.dll";

// Only the reader thread waits, so this state has one user.
decltype(DriverFunctions::FT_GetQueueStatus) getQueueStatus = nullptr;
HANDLE receiveEvent = nullptr;
bool fineTimer = false;

[[noreturn]] void Fail(const std::string& text, const char* mend) {
  platform::ShowErrorBox(text.c_str(), Ansi(mend).c_str());
  App().EndProcess(1);
  ExitProcess(1);  // not reached: the compiler does not see through the virtual call
}

// The driver sets the event whenever a character arrives.
void* MakeEvent() {
  if (receiveEvent == nullptr) receiveEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return receiveEvent;
}

void WaitForReceive(FT_HANDLE ftHandle, DWORD boundMs) {
  if (ArmReceiveEvent(ftHandle, MakeEvent)) {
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

  getQueueStatus = functions.FT_GetQueueStatus;
  functions.WaitForReceive = WaitForReceive;
  // Optional: without it a pulled cable's handle is simply dropped.
  functions.FT_Close = reinterpret_cast<decltype(functions.FT_Close)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "FT_Close")));
  // Optional too: without it the reader looks at the queue every millisecond.
  InstallReceiveEvent(&functions,
                      reinterpret_cast<SetEventNotificationFunction>(
                          reinterpret_cast<void*>(GetProcAddress(dll, "FT_SetEventNotification"))));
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

}  // namespace platform::win32_backend
