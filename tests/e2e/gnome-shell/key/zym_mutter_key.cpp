// Presses key combinations through a remote-desktop session of its own, as
// the user's keyboard would (Super+Space to switch GNOME's input source): a
// headless gnome-shell has no keyboard. Each argument is one combination of
// evdev codes, pressed in order and let go in reverse ("125+57").
//
//   zym-mutter-key COMBINATION...
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kScreenCast = "org.gnome.Mutter.ScreenCast";
constexpr unsigned kShift = 42;

sd_bus* bus = nullptr;
std::string session;

void Fail(const char* what, int result, const sd_bus_error& error) {
  std::fprintf(stderr, "zym-mutter-key: %s: %s\n", what,
               error.message != nullptr ? error.message : std::strerror(-result));
  std::exit(1);
}

void Call(const char* what, const char* method, const char* types = "", unsigned code = 0,
          int press = 0) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int result = *types != '\0'
                         ? sd_bus_call_method(bus, kService, session.c_str(), kSession, method,
                                              &error, nullptr, types, code, press)
                         : sd_bus_call_method(bus, kService, session.c_str(), kSession, method,
                                              &error, nullptr, "");
  if (result < 0) Fail(what, result, error);
}

void Key(unsigned code, bool press) {
  Call("a key", "NotifyKeyboardKeycode", "ub", code, press ? 1 : 0);
}

// Mutter 43 starts a remote-desktop session only with a screen cast linked.
void StartSession() {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const char* path = nullptr;
  int result = sd_bus_call_method(bus, kService, "/org/gnome/Mutter/RemoteDesktop", kService,
                                  "CreateSession", &error, &reply, "");
  if (result >= 0) result = sd_bus_message_read(reply, "o", &path);
  if (result < 0) Fail("no remote-desktop session", result, error);
  session = path;
  sd_bus_message_unref(reply);
  char* id = nullptr;
  result = sd_bus_get_property_string(bus, kService, session.c_str(), kSession, "SessionId", &error,
                                      &id);
  if (result < 0) Fail("no session id", result, error);
  result = sd_bus_call_method(bus, kScreenCast, "/org/gnome/Mutter/ScreenCast", kScreenCast,
                              "CreateSession", &error, nullptr, "a{sv}", 1,
                              "remote-desktop-session-id", "s", id);
  std::free(id);
  if (result < 0) Fail("no screen cast", result, error);
  Call("the session does not start", "Start");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zym-mutter-key COMBINATION...   (evdev codes: 125+57)\n");
    return 2;
  }
  int result = sd_bus_open_user(&bus);
  if (result < 0) {
    std::fprintf(stderr, "zym-mutter-key: no session bus: %s\n", std::strerror(-result));
    return 1;
  }
  StartSession();
  // A keyboard that joins the seat may lose its first event: a Shift.
  Key(kShift, true);
  Key(kShift, false);
  for (int i = 1; i < argc; ++i) {
    std::vector<unsigned> codes;
    for (const char* part = argv[i]; *part != '\0';) {
      char* end = nullptr;
      codes.push_back(static_cast<unsigned>(std::strtoul(part, &end, 10)));
      part = *end == '+' ? end + 1 : end;
      if (end == part && *end != '\0') {
        std::fprintf(stderr, "zym-mutter-key: not a combination: %s\n", argv[i]);
        return 2;
      }
    }
    for (unsigned code : codes) Key(code, true);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) Key(*code, false);
  }
  Call("the session does not stop", "Stop");
  sd_bus_flush_close_unref(bus);
  return 0;
}
