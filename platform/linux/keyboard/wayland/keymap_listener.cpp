#include "platform/linux/keyboard/wayland/keymap_listener.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>

#include "platform/linux/keyboard/keymaps.h"
#include "platform/linux/keyboard/wayland/wayland_session.h"

namespace platform::linux_backend {
namespace {

void OnEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void OnLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void OnKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

}  // namespace

KeymapListener::KeymapListener(WaylandSession& session) : session_(session) {
  session_.capabilitiesChanged = [this](std::uint32_t capabilities) { Follow(capabilities); };
  Follow(session_.seatCapabilities);
}

KeymapListener::~KeymapListener() {
  session_.capabilitiesChanged = nullptr;
  Release();
}

void KeymapListener::Follow(std::uint32_t capabilities) {
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (keyboard && keyboard_ == nullptr && session_.seat != nullptr) {
    static constexpr wl_keyboard_listener kListener = {OnKeymap, OnEnter,     OnLeave,
                                                       OnKey,    OnModifiers, OnRepeatInfo};
    keyboard_ = wl_seat_get_keyboard(session_.seat);
    wl_keyboard_add_listener(keyboard_, &kListener, this);
  } else if (!keyboard) {
    // The keymap stays the one to type by until another comes.
    Release();
  }
}

void KeymapListener::Release() {
  if (keyboard_ == nullptr) return;
  if (session_.seatVersion >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
    wl_keyboard_release(keyboard_);
  else
    wl_keyboard_destroy(keyboard_);
  keyboard_ = nullptr;
}

Answer KeymapListener::Pump(WaylandClock::time_point deadline) {
  return PumpUntil(
      session_.display, [] { return false; }, deadline);
}

Answer KeymapListener::WaitForKeymap(WaylandClock::time_point deadline) {
  return PumpUntil(
      session_.display, [this] { return keymap_ != nullptr; }, deadline);
}

Answer KeymapListener::ReadFirstKeymap() {
  if (keyboard_ == nullptr) return Answer::Came;
  // The compositor answers a new keyboard object with its keymap at once,
  // before the round trip's own answer.
  RoundTrip trip(session_.display);
  Answer answer = Answer::Came;
  for (int round = 0; round < 2 && !received_ && answer == Answer::Came; ++round)
    answer = trip.Run();
  return answer;
}

KeymapPtr KeymapListener::Keymap(std::uint32_t* layout) {
  changed_ = false;
  *layout = layout_;
  return keymap_ ? KeymapPtr(xkb_keymap_ref(keymap_.get())) : nullptr;
}

KeymapPtr KeymapListener::ChangedKeymap(std::uint32_t* layout) {
  if (!changed_ || !keymap_) return nullptr;
  return Keymap(layout);
}

void KeymapListener::OnKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd,
                              std::uint32_t size) {
  auto* self = static_cast<KeymapListener*>(data);
  self->received_ = true;
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    // Since wl_seat version 7 the compositor may hand out a read-only shared
    // map: only a private mapping is allowed.
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      const char* text = static_cast<const char*>(map);
      std::string copy(text, strnlen(text, size));
      munmap(map, size);
      if (copy != self->text_) {
        if (KeymapPtr keymap = KeymapFromText(copy)) {
          self->keymap_ = std::move(keymap);
          self->text_ = std::move(copy);
          self->layout_ = 0;
          self->changed_ = true;
        }
      }
    }
  }
  close(fd);
}

// Sent only while a surface of this connection has the focus: the layout in
// use, where a compositor tells it.
void KeymapListener::OnModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t,
                                 std::uint32_t, std::uint32_t, std::uint32_t group) {
  auto* self = static_cast<KeymapListener*>(data);
  if (group != self->layout_) {
    self->layout_ = group;
    self->changed_ = true;
  }
}

}  // namespace platform::linux_backend
