// org.freedesktop.login1 for the end-to-end cases: one user with one
// session, served on the bus of $DBUS_SYSTEM_BUS_ADDRESS (a private one of
// the test); every process belongs to it. It answers what a desktop and
// zym-usb ask of logind about their session: the manager's look-ups (by id,
// by PID, "self" and "auto" alike), the user's Display and Sessions, and the
// session's Active and LockedHint with their PropertiesChanged, its Lock and
// Unlock signals (sent by Lock and Unlock, or the manager's LockSession and
// UnlockSession, as loginctl asks for them) and SetLockedHint, which a
// desktop's lock screen calls. There is no permission check: every client of
// the private bus is the user.
//
//   zym-login1 [--session ID] [--user NAME] [--type x11|wayland]
//              (defaults: c1, the caller's user, x11)
//
// Standard input takes "lock" and "unlock": LockedHint set, as a lock screen
// that locks or unlocks sets it. Standard output says "ready" with the
// session's path, then "locked" or "unlocked" once each change of LockedHint,
// however made, is announced on the bus, each followed by the CLOCK_MONOTONIC
// time in ns just before the announcement.
#include <pwd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "tests/e2e/bus_stand_in.h"

namespace {

constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kUser = "org.freedesktop.login1.User";
constexpr const char* kSeatPath = "/org/freedesktop/login1/seat/seat0";

struct State {
  sd_bus* bus = nullptr;
  std::string id = "c1";
  std::string type = "x11";
  std::string sessionPath;
  std::string userPath;
  std::string userName;
  uid_t uid = 0;
  bool active = true;
  bool locked = false;
  bool idle = false;
};
State state;

// -- properties ---------------------------------------------------------------

int SessionText(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                void*, sd_bus_error*) {
  const std::string name = property;
  const std::string value = name == "Id"        ? state.id
                            : name == "Name"    ? state.userName
                            : name == "Type"    ? "wayland"
                            : name == "Class"   ? "user"
                            : name == "State"   ? (state.active ? "active" : "online")
                            : name == "Service" ? "zym-login1"
                                                : "";
  return sd_bus_message_append(reply, "s", value.c_str());
}

int SessionFlag(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                void*, sd_bus_error*) {
  const std::string name = property;
  const int value = name == "Active"       ? state.active
                    : name == "LockedHint" ? state.locked
                    : name == "IdleHint"   ? state.idle
                                           : 0;
  return sd_bus_message_append(reply, "b", value);
}

int SessionUser(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                sd_bus_error*) {
  return sd_bus_message_append(reply, "(uo)", static_cast<std::uint32_t>(state.uid),
                               state.userPath.c_str());
}

int SessionSeat(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                sd_bus_error*) {
  return sd_bus_message_append(reply, "(so)", "seat0", kSeatPath);
}

int SessionNumber(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                  sd_bus_error*) {
  return sd_bus_message_append(reply, "u", 0u);
}

int UserName(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
             sd_bus_error*) {
  return sd_bus_message_append(reply, "s", state.userName.c_str());
}

int UserId(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
           sd_bus_error*) {
  return sd_bus_message_append(reply, "u", static_cast<std::uint32_t>(state.uid));
}

int UserDisplay(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                sd_bus_error*) {
  return sd_bus_message_append(reply, "(so)", state.id.c_str(), state.sessionPath.c_str());
}

int UserSessions(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                 sd_bus_error*) {
  return sd_bus_message_append(reply, "a(so)", 1, state.id.c_str(), state.sessionPath.c_str());
}

int UserState(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
              sd_bus_error*) {
  return sd_bus_message_append(reply, "s", "active");
}

// -- the session ----------------------------------------------------------------

int Changed(const char* property) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int result = sd_bus_emit_properties_changed(state.bus, state.sessionPath.c_str(), kSession,
                                                    property, nullptr);
  if (result >= 0 && std::strcmp(property, "LockedHint") == 0) {
    sd_bus_flush(state.bus);
    std::printf("%s %lld\n", state.locked ? "locked" : "unlocked",
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
  }
  return result;
}

int EmitSessionSignal(const char* member) {
  return sd_bus_emit_signal(state.bus, state.sessionPath.c_str(), kSession, member, "");
}

int Lock(sd_bus_message* message, void*, sd_bus_error*) {
  const int result = EmitSessionSignal("Lock");
  return result < 0 ? result : sd_bus_reply_method_return(message, "");
}

int Unlock(sd_bus_message* message, void*, sd_bus_error*) {
  const int result = EmitSessionSignal("Unlock");
  return result < 0 ? result : sd_bus_reply_method_return(message, "");
}

int Activate(sd_bus_message* message, void*, sd_bus_error*) {
  if (!state.active) {
    state.active = true;
    Changed("Active");
  }
  return sd_bus_reply_method_return(message, "");
}

int SetHint(bool* hint, bool value, const char* property) {
  if (*hint == value) return 0;
  *hint = value;
  return Changed(property);
}

int SetHint(sd_bus_message* message, bool* hint, const char* property) {
  int value = 0;
  int result = sd_bus_message_read(message, "b", &value);
  if (result >= 0) result = SetHint(hint, value != 0, property);
  return result < 0 ? result : sd_bus_reply_method_return(message, "");
}

int SetLockedHint(sd_bus_message* message, void*, sd_bus_error*) {
  return SetHint(message, &state.locked, "LockedHint");
}

int SetIdleHint(sd_bus_message* message, void*, sd_bus_error*) {
  return SetHint(message, &state.idle, "IdleHint");
}

int Ignore(sd_bus_message* message, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(message, "");
}

// -- the manager ----------------------------------------------------------------

// Every session the manager is asked for is the one it has.
int ReplySession(sd_bus_message* message, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(message, "o", state.sessionPath.c_str());
}

int ReplyUser(sd_bus_message* message, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(message, "o", state.userPath.c_str());
}

int ListSessions(sd_bus_message* message, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(message, "a(susso)", 1, state.id.c_str(),
                                    static_cast<std::uint32_t>(state.uid), state.userName.c_str(),
                                    "seat0", state.sessionPath.c_str());
}

int LockSession(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  return Lock(message, userdata, error);
}

int UnlockSession(sd_bus_message* message, void* userdata, sd_bus_error* error) {
  return Unlock(message, userdata, error);
}

int NotAvailable(sd_bus_message* message, void*, sd_bus_error*) {
  return sd_bus_reply_method_return(message, "s", "na");
}

// A delay inhibitor is a file descriptor that its holder closes when done.
int Inhibit(sd_bus_message* message, void*, sd_bus_error* error) {
  int fds[2];
  if (pipe(fds) != 0) return sd_bus_error_set_errno(error, errno);
  const int result = sd_bus_reply_method_return(message, "h", fds[0]);
  close(fds[0]);
  close(fds[1]);
  return result;
}

const sd_bus_vtable kSessionVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Id", "s", SessionText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Name", "s", SessionText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Type", "s", SessionText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Class", "s", SessionText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Service", "s", SessionText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Desktop", "s", SessionText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("State", "s", SessionText, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("User", "(uo)", SessionUser, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Seat", "(so)", SessionSeat, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("VTNr", "u", SessionNumber, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Remote", "b", SessionFlag, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Active", "b", SessionFlag, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("LockedHint", "b", SessionFlag, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("IdleHint", "b", SessionFlag, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_METHOD("Lock", "", "", Lock, 0),
    SD_BUS_METHOD("Unlock", "", "", Unlock, 0),
    SD_BUS_METHOD("Activate", "", "", Activate, 0),
    SD_BUS_METHOD("SetLockedHint", "b", "", SetLockedHint, 0),
    SD_BUS_METHOD("SetIdleHint", "b", "", SetIdleHint, 0),
    SD_BUS_METHOD("TakeControl", "b", "", Ignore, 0),
    SD_BUS_METHOD("ReleaseControl", "", "", Ignore, 0),
    SD_BUS_SIGNAL("Lock", "", 0),
    SD_BUS_SIGNAL("Unlock", "", 0),
    SD_BUS_VTABLE_END};

const sd_bus_vtable kUserVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("UID", "u", UserId, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Name", "s", UserName, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("State", "s", UserState, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Display", "(so)", UserDisplay, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Sessions", "a(so)", UserSessions, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};

const sd_bus_vtable kManagerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetSession", "s", "o", ReplySession, 0),
    SD_BUS_METHOD("GetSessionByPID", "u", "o", ReplySession, 0),
    SD_BUS_METHOD("GetUser", "u", "o", ReplyUser, 0),
    SD_BUS_METHOD("GetUserByPID", "u", "o", ReplyUser, 0),
    SD_BUS_METHOD("ListSessions", "", "a(susso)", ListSessions, 0),
    SD_BUS_METHOD("LockSession", "s", "", LockSession, 0),
    SD_BUS_METHOD("UnlockSession", "s", "", UnlockSession, 0),
    SD_BUS_METHOD("CanSuspend", "", "s", NotAvailable, 0),
    SD_BUS_METHOD("CanHibernate", "", "s", NotAvailable, 0),
    SD_BUS_METHOD("CanPowerOff", "", "s", NotAvailable, 0),
    SD_BUS_METHOD("CanReboot", "", "s", NotAvailable, 0),
    SD_BUS_METHOD("CanRebootToBootLoaderMenu", "", "s", NotAvailable, 0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", Inhibit, 0),
    SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
    SD_BUS_SIGNAL("PrepareForShutdown", "b", 0),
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
    if (command == "lock" || command == "unlock")
      SetHint(&state.locked, command == "lock", "LockedHint");
    else
      std::fprintf(stderr, "zym-login1: unknown command %s\n", command.c_str());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const passwd* user = getpwuid(getuid());
  state.uid = getuid();
  state.userName = user != nullptr ? user->pw_name : "root";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--session" && i + 1 < argc) {
      state.id = argv[++i];
    } else if (arg == "--type" && i + 1 < argc) {
      state.type = argv[++i];
    } else if (arg == "--user" && i + 1 < argc) {
      state.userName = argv[++i];
      user = getpwnam(state.userName.c_str());
      if (user != nullptr) state.uid = user->pw_uid;
    } else {
      std::fprintf(stderr, "usage: zym-login1 [--session ID] [--user NAME] [--type x11|wayland]\n");
      return 2;
    }
  }
  // logind's object paths escape what is not a letter or digit; the ids here
  // are plain.
  state.sessionPath = std::string(kManagerPath) + "/session/" + state.id;
  state.userPath = std::string(kManagerPath) + "/user/_" + std::to_string(state.uid);
  e2e::StandIn standIn;
  state.bus = standIn.Bus();
  const std::string base = kManagerPath;
  // "self" and "auto" name the caller's own session and user: here, the one.
  for (const std::string& path :
       {state.sessionPath, base + "/session/self", base + "/session/auto"})
    standIn.Add(path.c_str(), kSession, kSessionVtable);
  for (const std::string& path : {state.userPath, base + "/user/self"})
    standIn.Add(path.c_str(), kUser, kUserVtable);
  standIn.Add(kManagerPath, kManager, kManagerVtable);
  return standIn.Serve("zym-login1", "org.freedesktop.login1", state.sessionPath, ReadCommands);
}
