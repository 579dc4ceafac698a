/*
 * Keeps a copy of the driver table; Driver returns it, SetDriver replaces it.
 */
#include "platform/driver.h"

namespace platform {
namespace {
DriverFunctions current;
}

const DriverFunctions& Driver() { return current; }

void SetDriver(const DriverFunctions& functions) { current = functions; }

}  // namespace platform
