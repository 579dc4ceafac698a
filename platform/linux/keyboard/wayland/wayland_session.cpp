// The connection to the compositor and the compositor's keymap.
#include "platform/linux/keyboard/wayland/wayland_session.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  static_cast<WaylandSession*>(data)->seatCapabilities = capabilities;
}

void OnSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

struct KeymapReceipt {
  std::string text;
  bool received = false;
};

void OnKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
  auto* receipt = static_cast<KeymapReceipt*>(data);
  receipt->received = true;
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    // Since wl_seat version 7 the compositor may hand out a read-only shared
    // map: only a private mapping is allowed.
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      const char* text = static_cast<const char*>(map);
      receipt->text.assign(text, strnlen(text, size));
      munmap(map, size);
    }
  }
  close(fd);
}
void OnEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void OnLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void OnKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void OnModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                 std::uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnEnter,     OnLeave,
                                                OnKey,    OnModifiers, OnRepeatInfo};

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
  if (wl_display_roundtrip(session->display) < 0 ||
      (session->seat != nullptr &&
       (wl_seat_add_listener(session->seat, &kSeatListener, session.get()),
        wl_display_roundtrip(session->display) < 0))) {
    *error = "the Wayland compositor " + session->name + " closed the connection";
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
  if (session.seat == nullptr || (session.seatCapabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0)
    return {};
  KeymapReceipt receipt;
  wl_keyboard* keyboard = wl_seat_get_keyboard(session.seat);
  wl_keyboard_add_listener(keyboard, &kKeyboardListener, &receipt);
  // The compositor sends the keymap at once for a new keyboard object.
  for (int trip = 0; trip < 2 && !receipt.received; ++trip) {
    if (wl_display_roundtrip(session.display) < 0) WaylandConnectionLost(session.name);
  }
  if (session.seatVersion >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
    wl_keyboard_release(keyboard);
  else
    wl_keyboard_destroy(keyboard);
  return receipt.text;
}

}  // namespace platform::linux_backend
