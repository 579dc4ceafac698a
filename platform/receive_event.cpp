/*
 * Tracks one armed handle and one refused handle for the driver's receive event. Wrapping FT_Close
 * clears either one when its handle closes, so a later handle with the same value is armed afresh.
 */
#include "platform/receive_event.h"

namespace platform {
namespace {

SetEventNotificationFunction setEventNotification = nullptr;
decltype(DriverFunctions::FT_Close) driverClose = nullptr;
FT_HANDLE armedHandle = nullptr;
FT_HANDLE refusedHandle = nullptr;  // the driver would not arm the event for it

FT_STATUS FT_API CloseAndDisarm(FT_HANDLE ftHandle) {
  if (armedHandle == ftHandle) armedHandle = nullptr;
  if (refusedHandle == ftHandle) refusedHandle = nullptr;
  return driverClose(ftHandle);
}

}  // namespace

void InstallReceiveEvent(DriverFunctions* functions, SetEventNotificationFunction notify) {
  setEventNotification = notify;
  armedHandle = nullptr;
  refusedHandle = nullptr;
  driverClose = functions->FT_Close;
  // FT_Close is wrapped only where the driver has it, so CloseAndDisarm never calls a null
  // driverClose.
  if (driverClose != nullptr) functions->FT_Close = CloseAndDisarm;
}

bool ArmReceiveEvent(FT_HANDLE ftHandle, void* (*makeEvent)()) {
  // A null handle is never taken as already armed, even while armedHandle is still null.
  if (armedHandle == ftHandle && ftHandle != nullptr) return true;
  if (setEventNotification == nullptr || refusedHandle == ftHandle) return false;
  void* const event = makeEvent();
  if (event == nullptr || setEventNotification(ftHandle, FT_EVENT_RXCHAR, event) != FT_OK) {
    refusedHandle = ftHandle;  // this handle is read without the event
    return false;
  }
  armedHandle = ftHandle;
  return true;
}

}  // namespace platform
