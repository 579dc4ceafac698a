// Which handle FTDI's driver signals the reader's event for, the same in both
// of its backends (ftd2xx.dll, libftd2xx.so): the event is armed once per
// handle, a handle the driver refuses it for (a dying one, during --reconnect)
// is read without it, and a handle opened later, even one of the same value,
// is armed afresh. Each backend makes its own event and waits on it.
#pragma once

#include "platform/driver.h"

namespace platform {

// Not one of the seven calls: where the driver has it, the reader waits on
// the driver's signal instead of sleeping.
constexpr DWORD FT_EVENT_RXCHAR = 1;
using SetEventNotificationFunction = FT_STATUS(FT_API*)(FT_HANDLE ftHandle, DWORD Mask,
                                                        void* Param);

// Starts afresh with the driver's notify call (nullptr: no event) and wraps
// functions->FT_Close, where the driver has it, so that a closed handle is
// forgotten.
void InstallReceiveEvent(DriverFunctions* functions, SetEventNotificationFunction notify);

// True once the driver signals the event for ftHandle. makeEvent is asked
// for the event only when one is to be armed; nullptr means there is none.
// Only the reader thread arms and waits, so this state has one user.
bool ArmReceiveEvent(FT_HANDLE ftHandle, void* (*makeEvent)());

}  // namespace platform
