// org.freedesktop.login1 for end-to-end cases: one session, whose LockedHint
// the test sets, served on the bus of $DBUS_SYSTEM_BUS_ADDRESS (a private
// one of the test). Every process belongs to it.
//
//   zym-login1 [--type x11|wayland]
//
// Standard input takes "lock" and "unlock" (LockedHint set and announced, as
// a desktop's lock screen makes logind do); standard output says "ready",
// then "locked" or "unlocked" once each change is announced, each followed by
// the CLOCK_MONOTONIC time in ns just before the announcement.
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c1";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";

sd_bus* bus = nullptr;
bool lockedHint = false;
std::string sessionType = "x11";

void SetLockedHint(bool locked) {
  lockedHint = locked;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  sd_bus_emit_properties_changed(bus, kSessionPath, kSessionInterface, "LockedHint", nullptr);
  sd_bus_flush(bus);
  std::printf("%s %lld\n", locked ? "locked" : "unlocked",
              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
}

int SessionPath(sd_bus_message* call, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(call, "o", kSessionPath);
}

int ListSessions(sd_bus_message* call, void*, sd_bus_error*) {
  sd_bus_message* reply = nullptr;
  int result = sd_bus_message_new_method_return(call, &reply);
  if (result >= 0)
    result = sd_bus_message_append(reply, "a(susso)", 1, "c1", static_cast<uint32_t>(getuid()),
                                   "zym", "seat0", kSessionPath);
  if (result >= 0) result = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return result;
}

int OnSetLockedHint(sd_bus_message* call, void*, sd_bus_error*) {
  int locked = 0;
  const int result = sd_bus_message_read(call, "b", &locked);
  if (result < 0) return result;
  SetLockedHint(locked != 0);
  return sd_bus_reply_method_return(call, "");
}

int Boolean(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
            sd_bus_error*) {
  const bool value = std::strcmp(property, "LockedHint") == 0 ? lockedHint
                     : std::strcmp(property, "Active") == 0   ? true
                                                              : false;
  return sd_bus_message_append(reply, "b", value ? 1 : 0);
}

int Text(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
         sd_bus_error*) {
  const std::string name = property;
  const std::string value = name == "Id"      ? "c1"
                            : name == "Type"  ? sessionType
                            : name == "Class" ? "user"
                            : name == "State" ? "active"
                            : name == "Name"  ? "zym"
                                              : "";
  return sd_bus_message_append(reply, "s", value.c_str());
}

int User(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
         sd_bus_error*) {
  return sd_bus_message_append(reply, "(uo)", static_cast<uint32_t>(getuid()),
                               "/org/freedesktop/login1/user/self");
}

int Seat(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
         sd_bus_error*) {
  return sd_bus_message_append(reply, "(so)", "seat0", "/org/freedesktop/login1/seat/seat0");
}

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0), SD_BUS_METHOD("GetSession", "s", "o", SessionPath, 0),
    SD_BUS_METHOD("GetSessionByPID", "u", "o", SessionPath, 0),
    SD_BUS_METHOD("ListSessions", "", "a(susso)", ListSessions, 0), SD_BUS_VTABLE_END};

const sd_bus_vtable kSession[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Id", "s", Text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Type", "s", Text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Class", "s", Text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("State", "s", Text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Name", "s", Text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("User", "(uo)", User, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Seat", "(so)", Seat, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Active", "b", Boolean, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Remote", "b", Boolean, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("LockedHint", "b", Boolean, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_METHOD("SetLockedHint", "b", "", OnSetLockedHint, 0),
    SD_BUS_VTABLE_END};

// One command a line from standard input; false at its end.
bool ReadCommands() {
  static std::string pending;
  char chunk[256];
  const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
  if (n <= 0) return false;
  pending.append(chunk, static_cast<std::size_t>(n));
  for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
    const std::string command = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (command == "lock") SetLockedHint(true);
    if (command == "unlock") SetLockedHint(false);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--type") == 0) sessionType = argv[2];
  int result = sd_bus_open_system(&bus);
  if (result >= 0)
    result = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1",
                                      "org.freedesktop.login1.Manager", kManager, nullptr);
  if (result >= 0)
    result =
        sd_bus_add_object_vtable(bus, nullptr, kSessionPath, kSessionInterface, kSession, nullptr);
  if (result >= 0) result = sd_bus_request_name(bus, "org.freedesktop.login1", 0);
  if (result < 0) {
    std::fprintf(stderr, "zym-login1: %s\n", std::strerror(-result));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  bool input = true;
  for (;;) {
    result = sd_bus_process(bus, nullptr);
    if (result < 0) return 0;  // the bus went away
    if (result > 0) continue;
    pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                     {input ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) input = ReadCommands();
  }
}
