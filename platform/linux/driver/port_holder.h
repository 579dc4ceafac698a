// Names the other programs that hold a device open, for the "in use" text.
#pragma once

#include <string>

namespace platform::linux_backend {

// "minicom, pid 1234" for each other process with an open descriptor on the
// path, joined by "; " — as far as /proc lets us look; "" if none is seen.
std::string PortHolders(const std::string& path);

}  // namespace platform::linux_backend
