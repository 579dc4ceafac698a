// The connection to the compositor and the compositor's keymap.
#include "platform/linux/keyboard/wayland/wayland_session.h"

#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/answer_deadline.h"
#include "platform/linux/keyboard/wayland/keymap_listener.h"
#include "virtual_keyboard_v1_client.h"

namespace platform::linux_backend {
namespace {

void OnGlobal(void* data, wl_registry* registry, std::uint32_t id, const char* interface,
              std::uint32_t version) {
  auto* session = static_cast<WaylandSession*>(data);
  std::uint32_t& announced = session->globals[interface];
  announced = std::max(announced, version);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && session->seat == nullptr) {
    // Version 5 has wl_keyboard.release; nothing newer is needed.
    session->seatVersion = std::min<std::uint32_t>(version, 5);
    session->seat = static_cast<wl_seat*>(
        wl_registry_bind(registry, id, &wl_seat_interface, session->seatVersion));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 &&
             session->manager == nullptr) {
    session->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, id, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

void OnCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
  auto* session = static_cast<WaylandSession*>(data);
  session->seatCapabilities = capabilities;
  if (session->capabilitiesChanged) session->capabilitiesChanged(capabilities);
}

void OnSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

}  // namespace

WaylandSession::~WaylandSession() {
  if (manager != nullptr) zwp_virtual_keyboard_manager_v1_destroy(manager);
  if (seat != nullptr) {
    if (seatVersion >= WL_SEAT_RELEASE_SINCE_VERSION)
      wl_seat_release(seat);
    else
      wl_seat_destroy(seat);
  }
  if (registry != nullptr) wl_registry_destroy(registry);
  if (display != nullptr) wl_display_disconnect(display);
}

void WaylandSessionDeleter::operator()(WaylandSession* session) const {
  delete session;
}

void WaylandConnectionLost(const std::string& name) {
  std::fprintf(stderr, "zym-usb: the connection to the Wayland compositor %s was lost\n",
               name.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(1);
}

void AfterRoundTrip(WaylandSession& session, Answer answer) {
  if (answer == Answer::Lost) WaylandConnectionLost(session.name);
  if (answer == Answer::Late && !session.late) {
    std::fprintf(stderr,
                 "zym-usb: the Wayland compositor %s has not answered for %lld ms; the keys go on "
                 "without waiting for it\n",
                 session.name.c_str(), static_cast<long long>(kAnswerDeadline.count()));
    std::fflush(stderr);
  }
  session.late = answer == Answer::Late;
}

WaylandSessionPtr ConnectWayland(std::string* error) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  WaylandSessionPtr session(new WaylandSession);
  session->name = name != nullptr && *name != '\0' ? name : "wayland-0";
  session->display = wl_display_connect(nullptr);
  if (session->display == nullptr) {
    *error =
        "cannot connect to the Wayland compositor " + session->name + ": " + std::strerror(errno);
    return nullptr;
  }
  session->registry = wl_display_get_registry(session->display);
  wl_registry_add_listener(session->registry, &kRegistryListener, session.get());
  // The first round trip brings the globals, the second the seat's capabilities.
  RoundTrip trip(session->display);
  Answer answer = trip.Run();
  if (answer == Answer::Came && session->seat != nullptr) {
    wl_seat_add_listener(session->seat, &kSeatListener, session.get());
    answer = trip.Run();
  }
  if (answer == Answer::Lost) {
    *error = "the Wayland compositor " + session->name + " closed the connection";
    return nullptr;
  }
  if (answer == Answer::Late) {
    *error = "the Wayland compositor " + session->name + " does not answer";
    return nullptr;
  }
  return session;
}

bool OffersInterface(const WaylandSession& session, const char* interface, std::uint32_t version) {
  const auto announced = session.globals.find(interface);
  return announced != session.globals.end() && announced->second >= version;
}

bool OffersVirtualKeyboard(const WaylandSession& session) {
  return session.manager != nullptr && session.seat != nullptr;
}

std::string CompositorKeymap(WaylandSession& session) {
  KeymapListener listener(session);
  if (listener.ReadFirstKeymap() == Answer::Lost) WaylandConnectionLost(session.name);
  return listener.Text();
}

}  // namespace platform::linux_backend
