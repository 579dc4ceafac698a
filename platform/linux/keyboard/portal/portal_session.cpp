// Each portal request answers with the path of a Request object at once and
// gives its result later, in that object's Response signal. The object's
// path follows from the caller's unique name and the request's handle_token,
// so the signal is subscribed to before the call: a quick desktop answers
// before the call's own reply has been read.
#include "platform/linux/keyboard/portal/portal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/linux/answer_deadline.h"

namespace platform::linux_backend {
namespace {

// Every call and match below goes to this one portal object on the user bus; the Request and
// Session interfaces are only used on the object paths that the portal hands back.
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kRegistry = "org.freedesktop.host.portal.Registry";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";
// The device type keyboard, and a permission kept until the user revokes it.
constexpr std::uint32_t kKeyboard = 1;
// Sent as persist_mode in SelectDevices, which asks the portal to keep the grant so that Start can
// answer with a restore_token.
constexpr std::uint32_t kPersistUntilRevoked = 2;
// The portal is started by the bus on the first call, and starts its
// desktop's backend in turn.
constexpr std::uint64_t kStartUpMicroseconds = 10'000'000;

// Owns an sd_bus_error and frees it on scope exit. Text prefers the bus's own message and falls
// back to the errno of the negative return, e.g. -ETIMEDOUT gives strerror(ETIMEDOUT).
struct BusError {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~BusError() { sd_bus_error_free(&error); }
  std::string Text(int result) const {
    return error.message != nullptr ? error.message : std::strerror(-result);
  }
};

struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

// ":1.42" as a Request path has it: "1_42".
std::string SenderPart(sd_bus* bus) {
  const char* unique = nullptr;
  if (sd_bus_get_unique_name(bus, &unique) < 0 || unique == nullptr) return "";
  // The leading ':' is dropped only when present, and every '.' becomes '_'. If the unique name
  // cannot be read, the part is empty.
  std::string part = unique[0] == ':' ? unique + 1 : unique;
  for (char& c : part) {
    if (c == '.') c = '_';
  }
  return part;
}

// A string or object path inside a variant (the portal has sent either for a
// session's handle); the variant skipped otherwise.
std::string ReadStringVariant(sd_bus_message* message) {
  char type = 0;
  const char* contents = nullptr;
  // contents is the signature inside the variant; contents[0] doubles as the basic type that
  // read_basic expects, 's' or 'o'.
  if (sd_bus_message_peek_type(message, &type, &contents) < 0 || contents == nullptr) return "";
  const char* text = nullptr;
  if ((std::strcmp(contents, "s") == 0 || std::strcmp(contents, "o") == 0) &&
      sd_bus_message_enter_container(message, 'v', contents) >= 0) {
    if (sd_bus_message_read_basic(message, contents[0], &text) < 0) text = nullptr;
    sd_bus_message_exit_container(message);
    return text != nullptr ? text : "";
  }
  // Any other variant is skipped so that the caller's read position stays on the next dictionary
  // entry.
  sd_bus_message_skip(message, "v");
  return "";
}

// Calls each for every key of the a{sv} results, positioned at its variant,
// which each reads or skips.
void ReadResults(sd_bus_message* message,
                 const std::function<void(const std::string&, sd_bus_message*)>& each) {
  // Expects the message to be positioned just after the response code; the loop ends when
  // enter_container returns 0 at the end of the array.
  if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0) return;
  while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(message, "s", &key) < 0) break;
    each(key != nullptr ? key : "", message);
    sd_bus_message_exit_container(message);
  }
  sd_bus_message_exit_container(message);
}

std::uint32_t ReadUintVariant(sd_bus_message* message) {
  std::uint32_t value = 0;
  // This reads the variant only when it holds a 'u'; otherwise the variant is skipped and 0 comes
  // back, so a devices entry of another type counts as no keyboard.
  if (sd_bus_message_read(message, "v", "u", &value) < 0) sd_bus_message_skip(message, "v");
  return value;
}

}  // namespace

// Reports true only when both properties read, the interface version is 2 or more, and the
// keyboard bit is set in AvailableDeviceTypes.
bool RemoteDesktopPortalOffered() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return false;
  // This timeout leaves room for the bus to start the portal on the first call.
  sd_bus_set_method_call_timeout(bus, kStartUpMicroseconds);
  std::uint32_t version = 0, types = 0;
  // Each property call gets its own BusError, because an sd_bus_error that is already set must not
  // be passed to a second call.
  BusError failure, typesFailure;
  const bool answered =
      sd_bus_get_property_trivial(bus, kPortal, kPortalPath, kRemoteDesktop, "version",
                                  &failure.error, 'u', &version) >= 0 &&
      sd_bus_get_property_trivial(bus, kPortal, kPortalPath, kRemoteDesktop, "AvailableDeviceTypes",
                                  &typesFailure.error, 'u', &types) >= 0;
  sd_bus_flush_close_unref(bus);
  return answered && version >= 2 && (types & kKeyboard) != 0;
}

std::unique_ptr<PortalSession> PortalSession::Connect(std::string* error) {
  sd_bus* bus = nullptr;
  if (const int result = sd_bus_open_user(&bus); result < 0) {
    *error = std::string("cannot connect to the session bus: ") + std::strerror(-result);
    return nullptr;
  }
  sd_bus_set_method_call_timeout(bus, kStartUpMicroseconds);
  std::unique_ptr<PortalSession> session(new PortalSession(bus));
  // The registration goes out before any other call on this connection, because the portal takes
  // it into account only then.
  session->Register();
  return session;
}

PortalSession::~PortalSession() {
  Close();
  sd_bus_flush_close_unref(bus_);
}

// The portal knows a program that runs outside a sandbox by what it
// registers, before its first other call on the connection; a portal older
// than the registry derives an id itself, so its refusal is no failure.
void PortalSession::Register() {
  BusError failure;
  sd_bus_message* call = nullptr;
  int result =
      sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, kRegistry, "Register");
  // The empty options dictionary is appended as a count of 0 entries.
  if (result >= 0) result = sd_bus_message_append(call, "sa{sv}", kApplicationId, 0);
  // The result is not checked, so a portal without the registry still gets a working session.
  if (result >= 0) result = sd_bus_call(bus_, call, 0, &failure.error, nullptr);
  sd_bus_message_unref(call);
}

int PortalSession::Fd() const {
  return sd_bus_get_fd(bus_);
}

short PortalSession::Events() const {
  const int events = sd_bus_get_events(bus_);
  return static_cast<short>(events < 0 ? 0 : events);
}

// Drains every queued message, which includes dispatching a Closed signal to OnSessionClosed. It
// returns false only when sd_bus_process reports an error, i.e. the connection failed.
bool PortalSession::Process() {
  int result;
  while ((result = sd_bus_process(bus_, nullptr)) > 0) {
  }
  return result >= 0;
}

bool PortalSession::Request(const char* method, const Appender& arguments, const Appender& options,
                            unsigned* response, const Reader& read, std::string* error) {
  // The token is unique per request within the process. For pid 4711, the third request gets a
  // token ending in "_4711_3", and the matched path is ".../request/1_42/..." followed by that
  // token.
  const std::string token =
      "zym_usb_" + std::to_string(getpid()) + "_" + std::to_string(++requests_);
  const std::string path = std::string(kPortalPath) + "/request/" + SenderPart(bus_) + "/" + token;
  struct Answer {
    bool came = false;
    // 2 ("anything else") stays the code when the signal's body cannot be read.
    unsigned response = 2;
    const Reader* read = nullptr;
  } answer;
  answer.read = &read;
  sd_bus_slot* slot = nullptr;
  // answer lives on this stack frame, so the slot is released on every return path below before
  // the callback could see it go out of scope.
  int result = sd_bus_match_signal(
      bus_, &slot, nullptr, path.c_str(), kRequest, "Response",
      [](sd_bus_message* message, void* data, sd_bus_error*) {
        auto* answer = static_cast<Answer*>(data);
        std::uint32_t code = 2;
        if (sd_bus_message_read(message, "u", &code) >= 0) {
          answer->response = code;
          ReadResults(message, *answer->read);
        }
        answer->came = true;
        return 0;
      },
      &answer);
  if (result < 0) {
    *error = std::string("cannot follow the desktop portal's answers: ") + std::strerror(-result);
    return false;
  }
  sd_bus_message* call = nullptr;
  BusError failure;
  result =
      sd_bus_message_new_method_call(bus_, &call, kPortal, kPortalPath, kRemoteDesktop, method);
  // Method arguments come first, then the options dictionary, which always starts with
  // handle_token and then holds the caller's options.
  if (result >= 0 && arguments) result = arguments(call);
  if (result >= 0) result = sd_bus_message_open_container(call, 'a', "{sv}");
  if (result >= 0) result = sd_bus_message_append(call, "{sv}", "handle_token", "s", token.c_str());
  if (result >= 0 && options) result = options(call);
  if (result >= 0) result = sd_bus_message_close_container(call);
  // This waits only for the method reply with the Request path. A Response that arrives meanwhile
  // is queued and dispatched by the loop below.
  if (result >= 0) result = sd_bus_call(bus_, call, 0, &failure.error, nullptr);
  sd_bus_message_unref(call);
  if (result < 0) {
    sd_bus_slot_unref(slot);
    *error = std::string("the desktop portal refused ") + method + ": " + failure.Text(result);
    return false;
  }
  // As long as the desktop takes: a dialog waits for its user.
  while (!answer.came) {
    result = sd_bus_process(bus_, nullptr);
    if (result > 0) continue;
    if (result >= 0) result = sd_bus_wait(bus_, UINT64_MAX);
    if (result < 0 && result != -EINTR) {
      sd_bus_slot_unref(slot);
      *error =
          std::string("the connection to the desktop portal was lost: ") + std::strerror(-result);
      return false;
    }
  }
  sd_bus_slot_unref(slot);
  *response = answer.response;
  return true;
}

// The portal's codes: 0 granted, 1 refused by the user, 2 anything else.
StartResult PortalSession::Start(const std::string& restoreToken) {
  // Any earlier session is closed first, so that each Start begins a new one.
  Close();
  StartResult result;
  unsigned response = 2;
  std::string handle;
  // This uses the number that CreateSession's Request is about to take. With requests_ at 2, the
  // request token ends in "_3" and the session token in "_session_3".
  const std::string sessionToken =
      "zym_usb_" + std::to_string(getpid()) + "_session_" + std::to_string(requests_ + 1);
  if (!Request(
          "CreateSession", nullptr,
          [&](sd_bus_message* call) {
            return sd_bus_message_append(call, "{sv}", "session_handle_token", "s",
                                         sessionToken.c_str());
          },
          &response,
          [&](const std::string& key, sd_bus_message* message) {
            if (key == "session_handle")
              handle = ReadStringVariant(message);
            else
              sd_bus_message_skip(message, "v");
          },
          &result.error))
    return result;
  // Without a code 0 and a handle, answer stays Failed with this error.
  if (response != 0 || handle.empty()) {
    result.error = "the desktop portal created no remote-desktop session";
    return result;
  }
  session_ = handle;
  const std::string match = "type='signal',interface='" + std::string(kSession) +
                            "',member='Closed',path='" + session_ + "'";
  // The match is bound to this session's path only; closedSlot_ lets Close and OnSessionClosed
  // drop it.
  sd_bus_add_match(bus_, &closedSlot_, match.c_str(), OnSessionClosed, this);

  const auto session = [this](sd_bus_message* call) {
    return sd_bus_message_append(call, "o", session_.c_str());
  };
  const auto skip = [](const std::string&, sd_bus_message* message) {
    sd_bus_message_skip(message, "v");
  };
  if (!Request(
          "SelectDevices", session,
          [&](sd_bus_message* call) {
            int r = sd_bus_message_append(call, "{sv}{sv}", "types", "u", kKeyboard, "persist_mode",
                                          "u", kPersistUntilRevoked);
            if (r >= 0 && !restoreToken.empty())
              r = sd_bus_message_append(call, "{sv}", "restore_token", "s", restoreToken.c_str());
            return r;
          },
          &response, skip, &result.error))
    return result;
  // Any non-zero code here, a user's refusal included, is reported as Failed, not Refused.
  if (response != 0) {
    result.error = "the desktop portal took no keyboard for the session";
    return result;
  }
  std::uint32_t devices = 0;
  if (!Request(
          "Start",
          [&](sd_bus_message* call) {
            // The empty string is the parent window identifier.
            return sd_bus_message_append(call, "os", session_.c_str(), "");
          },
          nullptr, &response,
          [&](const std::string& key, sd_bus_message* message) {
            if (key == "restore_token")
              result.restoreToken = ReadStringVariant(message);
            else if (key == "devices")
              devices = ReadUintVariant(message);
            else
              sd_bus_message_skip(message, "v");
          },
          &result.error))
    return result;
  // Only code 1 at Start counts as the user's refusal. A code 0 whose devices lack the keyboard
  // bit is a failure.
  if (response == 1) {
    result.answer = StartAnswer::Refused;
  } else if (response != 0) {
    result.error = "the desktop did not start the remote-desktop session";
  } else if ((devices & kKeyboard) == 0) {
    result.error = "the desktop started the remote-desktop session without the keyboard";
  } else {
    result.answer = StartAnswer::Granted;
    return result;
  }
  // Every outcome except Granted ends here, so no restore token leaves with it and the
  // half-started session is closed.
  result.restoreToken.clear();
  Close();
  return result;
}

int PortalSession::ConnectToEis(std::string* error) {
  BusError failure;
  sd_bus_message* reply = nullptr;
  int result = sd_bus_call_method(bus_, kPortal, kPortalPath, kRemoteDesktop, "ConnectToEIS",
                                  &failure.error, &reply, "oa{sv}", session_.c_str(), 0);
  int fd = -1;
  if (result >= 0) result = sd_bus_message_read(reply, "h", &fd);
  // The message owns the descriptor it carries.
  if (result >= 0) fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  sd_bus_message_unref(reply);
  if (result < 0 || fd < 0) {
    *error = "the desktop portal gave no libei connection: " +
             (result < 0 ? failure.Text(result) : std::string(std::strerror(errno)));
    return -1;
  }
  return fd;
}

void PortalSession::Close() {
  // sd_bus_slot_unref returns null, which clears the member; the match is dropped before the call,
  // so closing this session does not dispatch OnSessionClosed.
  closedSlot_ = sd_bus_slot_unref(closedSlot_);
  if (session_.empty()) return;
  // The Close call is synchronous, and its failure is ignored.
  sd_bus_call_method(bus_, kPortal, session_.c_str(), kSession, "Close", nullptr, nullptr, "");
  session_.clear();
}

// This runs when the portal closes the session. Clearing session_ makes a later Close send no
// call, and closed_ is only invoked when it has been set.
int PortalSession::OnSessionClosed(sd_bus_message*, void* data, sd_bus_error*) {
  auto* self = static_cast<PortalSession*>(data);
  self->closedSlot_ = sd_bus_slot_unref(self->closedSlot_);
  self->session_.clear();
  if (self->closed_) self->closed_();
  return 0;
}

}  // namespace platform::linux_backend
