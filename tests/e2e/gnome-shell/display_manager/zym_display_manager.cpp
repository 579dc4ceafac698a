// org.gnome.DisplayManager for a headless gnome-shell: gnome-shell offers its
// lock screen only where GDM says, by the Version of its manager, that it is
// new enough to let the user back in. Served on the bus of
// $DBUS_SYSTEM_BUS_ADDRESS, a private one of the test; the session's
// RegisterSession is taken and forgotten.
//
//   zym-display-manager
#include <systemd/sd-bus.h>

#include "tests/e2e/bus_stand_in.h"

namespace {

int Version(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
            sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "43.0");
}

int RegisterSession(sd_bus_message* message, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(message, "");
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "s", Version, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("RegisterSession", "a{sv}", "", RegisterSession, 0), SD_BUS_VTABLE_END};

}  // namespace

int main() {
  e2e::StandIn standIn;
  standIn.Add("/org/gnome/DisplayManager/Manager", "org.gnome.DisplayManager.Manager", kVtable);
  return standIn.Serve("zym-display-manager", "org.gnome.DisplayManager");
}
