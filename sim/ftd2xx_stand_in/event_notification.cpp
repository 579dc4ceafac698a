// FT_SetEventNotification, as FTDI's Linux library has it.
#include "device.h"
#include "event_watcher.h"
#include "standin_export.h"

namespace sim {
namespace {
constexpr platform::DWORD kEventRxChar = 1;
// Declared after the device: at unload it stops before the input is closed.
Watcher watcher;
}  // namespace

// An event armed for the last open is gone with it.
void EventsOnOpen() {
  watcher.Stop();
}
void EventsOnQuery() {
  watcher.Queried(device.lastChunk);
}

}  // namespace sim

using namespace sim;

STANDIN_EXPORT platform::FT_STATUS FT_API FT_SetEventNotification(platform::FT_HANDLE ftHandle,
                                                                  platform::DWORD Mask,
                                                                  void* Param) {
  Log("FT_SetEventNotification %u", static_cast<unsigned>(Mask));
  if (!Valid(ftHandle)) return platform::FT_INVALID_HANDLE;
  if (Param == nullptr) return platform::FT_INVALID_PARAMETER;
  if ((Mask & kEventRxChar) == 0) {
    watcher.Stop();
    return platform::FT_OK;
  }
  watcher.Start(device.input.Fd(), device.input.IsPipe(), static_cast<EventHandle*>(Param),
                device.interval);
  return platform::FT_OK;
}
