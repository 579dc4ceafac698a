/*
 * Finds what tells whether the screen is locked and follows it by D-Bus signals through sd-bus.
 * Start first tries the system bus: it finds zym-usb's logind session and matches that session's
 * PropertiesChanged for LockedHint. Failing that, it opens the user's session bus and tries each
 * entry of kScreenSavers in turn, matching ActiveChanged. Whichever source is used, the present
 * state is reported at once, and every later change goes to ReportLocked as the Session witness.
 * The returned watch owns the bus and the match slot. The caller waits on Fd and calls Dispatch.
 */
#include "platform/linux/session/lock_watch.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/answer_deadline.h"
#include "platform/linux/session/lock_witnesses.h"
#include "platform/linux/session/screen_saver.h"

namespace platform::linux_backend {
namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// GNOME's first: gnome-shell serves both, and only its own tells the lock.
constexpr ScreenSaver kScreenSavers[] = {GnomeScreenSaver, FreedesktopScreenSaver};

// Frees the error on every return path of a call, whether or not the call filled it.
struct BusError {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~BusError() { sd_bus_error_free(&error); }
};

// Drops the reply's reference at the end of the scope; unref of a null message does nothing in
// sd-bus, so a failed call needs no check.
struct Reply {
  sd_bus_message* message = nullptr;
  ~Reply() { sd_bus_message_unref(message); }
};

// Every report from this file counts as the Session witness, kept apart from the remote-desktop
// one.
void ReportLocked(bool locked) {
  linux_backend::ReportLocked(LockWitness::Session, locked);
}

class BusLockWatch final : public LockWatch {
 public:
  explicit BusLockWatch(sd_bus* bus) : bus_(bus) {}
  ~BusLockWatch() override {
    // The slot goes first, so that the match is removed while the bus still exists; the bus is
    // flushed before it is closed.
    sd_bus_slot_unref(slot_);
    sd_bus_flush_close_unref(bus_);
  }

  // logind's session of zym-usb: by its process, else by the session the
  // environment names (a program started by the user's service manager).
  bool FollowLoginSession() {
    std::string path = SessionPath("GetSessionByPID", "u", static_cast<uint32_t>(getpid()));
    const char* id = std::getenv("XDG_SESSION_ID");
    // The session the environment names is asked for only when logind knows no session for the
    // process.
    if (path.empty() && id != nullptr && *id != '\0') path = SessionPath("GetSession", "s", id);
    if (path.empty()) return false;
    path_ = path;
    int locked = 0;
    // A session whose LockedHint cannot be read is not followed, and Start falls back to the
    // screensavers.
    if (!ReadLockedHint(&locked)) return false;
    if (sd_bus_match_signal(bus_, &slot_, kLogin, path_.c_str(), kProperties, "PropertiesChanged",
                            &BusLockWatch::OnPropertiesChanged, this) < 0)
      return false;
    // Read again once the match is in place: a change in between is not lost.
    if (!ReadLockedHint(&locked)) return false;
    ReportLocked(locked != 0);
    return true;
  }

  bool FollowScreenSaver(const ScreenSaver& saver) {
    // Matches ActiveChanged from the saver's service on any object path, with the interface named
    // like the service.
    if (sd_bus_match_signal(bus_, &slot_, saver.service, nullptr, saver.service, "ActiveChanged",
                            &BusLockWatch::OnActiveChanged, this) < 0)
      return false;
    bool active = false;
    if (!AskScreenSaverActive(bus_, saver, &active)) {
      // The match is dropped again, so that the next saver starts from a null slot and no callback
      // is left on this bus.
      slot_ = sd_bus_slot_unref(slot_);
      return false;
    }
    ReportLocked(active);
    return true;
  }

  int Fd() const override { return sd_bus_get_fd(bus_); }

  bool Dispatch() override {
    int result = 0;
    // sd_bus_process returns a positive value while it has handled something, zero once nothing is
    // queued and a negative value on failure, so this loop drains all that has arrived.
    while ((result = sd_bus_process(bus_, nullptr)) > 0) {
    }
    if (result >= 0) return true;
    std::fprintf(stderr, "zym-usb: the bus that tells the screen lock went away: %s\n",
                 std::strerror(-result));
    return false;
  }

 private:
  template <typename Argument>
  std::string SessionPath(const char* method, const char* signature, Argument argument) {
    BusError error;
    Reply reply;
    const char* path = nullptr;
    if (sd_bus_call_method(bus_, kLogin, kLoginPath, kManager, method, &error.error, &reply.message,
                           signature, argument) < 0 ||
        sd_bus_message_read(reply.message, "o", &path) < 0)
      return {};
    return path;
  }

  bool ReadLockedHint(int* locked) {
    BusError error;
    Reply reply;
    return sd_bus_get_property(bus_, kLogin, path_.c_str(), kSession, "LockedHint", &error.error,
                               &reply.message, "b") >= 0 &&
           sd_bus_message_read(reply.message, "b", locked) >= 0;
  }

  // PropertiesChanged(s interface, a{sv} changed, as invalidated).
  static int OnPropertiesChanged(sd_bus_message* message, void* self, sd_bus_error*) {
    auto* watch = static_cast<BusLockWatch*>(self);
    const char* interface = nullptr;
    // Signals for other interfaces on the same path are ignored.
    if (sd_bus_message_read(message, "s", &interface) < 0 || std::strcmp(interface, kSession) != 0)
      return 0;
    bool mentioned = false;
    if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0) return 0;
    // Each entry is a name and then a variant: the value of LockedHint is reported, and any other
    // value is skipped so that the next entry can be read.
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
      const char* name = nullptr;
      if (sd_bus_message_read(message, "s", &name) < 0) return 0;
      if (std::strcmp(name, "LockedHint") == 0) {
        int locked = 0;
        if (sd_bus_message_read(message, "v", "b", &locked) < 0) return 0;
        ReportLocked(locked != 0);
      } else if (sd_bus_message_skip(message, "v") < 0) {
        return 0;
      }
      sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    // Named as changed without its value: read it.
    const char* invalidated = nullptr;
    if (sd_bus_message_enter_container(message, 'a', "s") < 0) return 0;
    while (sd_bus_message_read(message, "s", &invalidated) > 0)
      mentioned = mentioned || std::strcmp(invalidated, "LockedHint") == 0;
    int locked = 0;
    // Only an invalidated LockedHint costs a round trip; if that read fails, nothing is reported
    // and the last state stands.
    if (mentioned && watch->ReadLockedHint(&locked)) ReportLocked(locked != 0);
    return 0;
  }

  static int OnActiveChanged(sd_bus_message* message, void*, sd_bus_error*) {
    int active = 0;
    if (sd_bus_message_read(message, "b", &active) >= 0) ReportLocked(active != 0);
    return 0;
  }

  sd_bus* bus_;
  sd_bus_slot* slot_ = nullptr;
  std::string path_;
};

// Wraps the bus at once, so that it is closed on any later failure; null when the opener fails.
std::unique_ptr<BusLockWatch> Open(int (*open)(sd_bus**)) {
  sd_bus* bus = nullptr;
  if (open(&bus) < 0) return nullptr;
  auto watch = std::make_unique<BusLockWatch>(bus);
  // A bus that does not answer must not hold up the start for long.
  sd_bus_set_method_call_timeout(bus, kAnswerDeadlineMicroseconds);
  return watch;
}

}  // namespace

std::unique_ptr<LockWatch> LockWatch::Start() {
  // A system bus that opens but gives no session to follow is closed when system goes out of
  // scope, before the session bus is tried.
  if (auto system = Open(&sd_bus_open_system); system && system->FollowLoginSession())
    return system;
  if (auto session = Open(&sd_bus_open_user)) {
    // FollowScreenSaver leaves no match behind when it fails, so the same bus is tried with the
    // next saver.
    for (const ScreenSaver& saver : kScreenSavers)
      if (session->FollowScreenSaver(saver)) return session;
  }
  return nullptr;
}

}  // namespace platform::linux_backend
