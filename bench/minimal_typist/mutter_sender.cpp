// Return through Mutter's remote desktop on the session bus: a session linked
// to a screen cast (Mutter 43 starts none without), and each key a call whose
// answer nobody waits for.
#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>

#include "bench/minimal_typist/key_sender.h"

namespace bench {
namespace {

constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kSession = "org.gnome.Mutter.RemoteDesktop.Session";

class MutterSender final : public KeySender {
 public:
  MutterSender(sd_bus* bus, std::string session) : bus_(bus), session_(std::move(session)) {}
  ~MutterSender() override { sd_bus_flush_close_unref(bus_); }

  void SendReturn() override {
    Notify(kEvdevEnter, true);
    Notify(kEvdevEnter, false);
  }
  void Notify(std::uint32_t code, bool press) {
    sd_bus_message* call = nullptr;
    sd_bus_message_new_method_call(bus_, &call, kService, session_.c_str(), kSession,
                                   "NotifyKeyboardKeycode");
    sd_bus_message_append(call, "ub", code, press ? 1 : 0);
    sd_bus_message_set_expect_reply(call, 0);
    sd_bus_send(bus_, call, nullptr);
    sd_bus_message_unref(call);
  }
  // Mutter answers a call on the session after every call before it.
  void Finish() override {
    char* id = nullptr;
    sd_bus_get_property_string(bus_, kService, session_.c_str(), kSession, "SessionId", nullptr,
                               &id);
    std::free(id);
  }

 private:
  sd_bus* bus_;
  std::string session_;
};

}  // namespace

std::unique_ptr<KeySender> OpenMutterSender(std::string* error) {
  sd_bus* bus = nullptr;
  sd_bus_message* reply = nullptr;
  const char* path = nullptr;
  char* id = nullptr;
  if (sd_bus_open_user(&bus) < 0 ||
      sd_bus_call_method(bus, kService, "/org/gnome/Mutter/RemoteDesktop", kService,
                         "CreateSession", nullptr, &reply, "") < 0 ||
      sd_bus_message_read(reply, "o", &path) < 0 ||
      sd_bus_get_property_string(bus, kService, path, kSession, "SessionId", nullptr, &id) < 0 ||
      sd_bus_call_method(bus, "org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                         "org.gnome.Mutter.ScreenCast", "CreateSession", nullptr, nullptr, "a{sv}",
                         1, "remote-desktop-session-id", "s", id) < 0 ||
      sd_bus_call_method(bus, kService, path, kSession, "Start", nullptr, nullptr, "") < 0) {
    *error = "Mutter's remote desktop gave no session";
    std::free(id);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return nullptr;
  }
  auto sender = std::make_unique<MutterSender>(bus, path);
  std::free(id);
  sd_bus_message_unref(reply);
  // A headless mutter has no keyboard of its own; the session's joins the
  // seat with its first key event, which is lost: a Shift, then.
  sender->Notify(42, true);
  sender->Notify(42, false);
  sender->Finish();
  return sender;
}

}  // namespace bench
