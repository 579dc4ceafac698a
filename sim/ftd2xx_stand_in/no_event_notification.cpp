// A build without FT_SetEventNotification: nothing to arm or to tell.
#include "device.h"

namespace sim {

void EventsOnOpen() {}
void EventsOnQuery() {}

}  // namespace sim
