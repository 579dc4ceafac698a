// org.freedesktop.locale1 for a headless mutter: plain mutter takes its
// keymap from the X11Layout of locale1 when it starts (gnome-shell's input
// sources do not exist without gnome-shell). Served on the bus of
// $DBUS_SYSTEM_BUS_ADDRESS, a private one of the test.
//
//   zym-locale1 LAYOUT[:VARIANT]     ("de", "us,de", "fr:azerty")
#include <systemd/sd-bus.h>

#include <cstdio>
#include <string>

#include "tests/e2e/bus_stand_in.h"

namespace {

std::string layout, variant;

int Text(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
         sd_bus_error*) {
  const std::string name = property;
  const std::string value = name == "X11Layout"    ? layout
                            : name == "X11Variant" ? variant
                            : name == "X11Model"   ? "pc105"
                                                   : "";
  return sd_bus_message_append(reply, "s", value.c_str());
}

int Locale(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
           sd_bus_error*) {
  return sd_bus_message_append(reply, "as", 1, "LANG=C.UTF-8");
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Locale", "as", Locale, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("VConsoleKeymap", "s", Text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("VConsoleKeymapToggle", "s", Text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("X11Layout", "s", Text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("X11Model", "s", Text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("X11Variant", "s", Text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("X11Options", "s", Text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zym-locale1 LAYOUT[:VARIANT]\n");
    return 2;
  }
  const std::string arg = argv[1];
  layout = arg.substr(0, arg.find(':'));
  variant = arg.find(':') == std::string::npos ? "" : arg.substr(arg.find(':') + 1);
  e2e::StandIn standIn;
  standIn.Add("/org/freedesktop/locale1", "org.freedesktop.locale1", kVtable);
  return standIn.Serve("zym-locale1", "org.freedesktop.locale1");
}
