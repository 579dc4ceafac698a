// The row of a build without libei: never chosen, refused by name.
#include "platform/linux/keyboard/portal/portal.h"

namespace platform::linux_backend {

const char kPortalHelp[] =
    "the desktop portal's remote desktop with libei\n"
    "(not in this build: it was built without libei)";

bool PortalOffered(OutputContext&) {
  return false;
}

OpenedOutput OpenPortal(OutputContext&, std::string* error) {
  *error = "this build of zym-usb has no portal output: it was built without libei";
  return {};
}

}  // namespace platform::linux_backend
