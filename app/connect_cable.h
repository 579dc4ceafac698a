// Opening the cable and setting the line up: at start, and with --reconnect
// each time the cable comes back.
#pragma once

#include <string>

namespace ZYMUSB {

// Opens the cable by its description (by its serial number with --serial), stores the line settings
// (4800 baud, 8N1, no flow control) and applies them, then purges the receive queue, in this order;
// then asks the chip for a short latency timer and the carriage return as its event character,
// neither a fault. True when the cable is ready. False only when it is missing and
// --reconnect waits for it (the handle, if any, let go again). Every other
// failure is reported by the device layer and does not come back.
bool ConnectCable();

// The window's tooltip: "ZYM-Messwert", with the open cable's serial number
// after it while more than one cable like it is plugged in.
std::string CableHint();

// With --reconnect, one line on standard error each time the cable goes
// (at start: is missing), with the driver's cause where it gives one, and
// one when it is back; waiting itself writes nothing.
void SayCableMissing(bool atStart);
void SayCableBack();

}  // namespace ZYMUSB
