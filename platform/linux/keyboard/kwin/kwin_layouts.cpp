#include "platform/linux/keyboard/kwin/kwin_layouts.h"

#include <cstring>

#include "platform/linux/answer_deadline.h"

namespace platform::linux_backend {
namespace {

constexpr const char* kService = "org.kde.KWin";
constexpr const char* kPath = "/Layouts";
constexpr const char* kInterface = "org.kde.KeyboardLayouts";

std::string ErrorText(const sd_bus_error& error, int code) {
  if (error.message != nullptr) return error.message;
  return std::strerror(code < 0 ? -code : code);
}

}  // namespace

KwinLayouts::~KwinLayouts() {
  sd_bus_slot_unref(changed_);
  sd_bus_slot_unref(listChanged_);
  sd_bus_flush_close_unref(bus_);
}

bool KwinLayouts::Open(std::string* error) {
  int code = sd_bus_open_user(&bus_);
  if (code < 0) {
    *error = std::string("cannot connect to the session bus: ") + std::strerror(-code);
    return false;
  }
  sd_bus_set_method_call_timeout(bus_, kAnswerDeadlineMicroseconds);
  // Listening before any question: a change between the question and the
  // listening would otherwise go unseen.
  code = sd_bus_match_signal(bus_, &changed_, kService, kPath, kInterface, "layoutChanged",
                             OnLayoutChanged, this);
  if (code >= 0)
    code = sd_bus_match_signal(bus_, &listChanged_, kService, kPath, kInterface,
                               "layoutListChanged", OnLayoutListChanged, this);
  if (code < 0) {
    *error = std::string("cannot listen to KWin's keyboard layouts: ") + std::strerror(-code);
    return false;
  }
  return true;
}

bool KwinLayouts::AskCurrent(std::string* error) {
  if (bus_ == nullptr) {
    *error = "no session bus";
    return false;
  }
  sd_bus_error failure = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int code =
      sd_bus_call_method(bus_, kService, kPath, kInterface, "getLayout", &failure, &reply, "");
  std::uint32_t index = 0;
  if (code >= 0) code = sd_bus_message_read(reply, "u", &index);
  if (code < 0) {
    *error = "KWin does not say which keyboard layout is in use (" + ErrorText(failure, code) + ")";
    sd_bus_error_free(&failure);
    sd_bus_message_unref(reply);
    return false;
  }
  sd_bus_message_unref(reply);
  current_ = index;
  return true;
}

bool KwinLayouts::Poll() {
  if (bus_ == nullptr) return false;
  moved_ = false;
  listMoved_ = false;
  // Each call handles at most one message; 0 once nothing is waiting.
  while (sd_bus_process(bus_, nullptr) > 0) {
  }
  if (listMoved_) {
    // A new list may number the layouts anew; the index is asked again.
    std::string ignored;
    AskCurrent(&ignored);
    moved_ = true;
  }
  return moved_;
}

int KwinLayouts::OnLayoutChanged(sd_bus_message* message, void* data, sd_bus_error*) {
  auto* self = static_cast<KwinLayouts*>(data);
  std::uint32_t index = 0;
  if (sd_bus_message_read(message, "u", &index) >= 0) {
    self->current_ = index;
    self->moved_ = true;
  }
  return 0;
}

int KwinLayouts::OnLayoutListChanged(sd_bus_message*, void* data, sd_bus_error*) {
  static_cast<KwinLayouts*>(data)->listMoved_ = true;
  return 0;
}

}  // namespace platform::linux_backend
