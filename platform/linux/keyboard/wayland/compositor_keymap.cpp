#include "platform/linux/keyboard/wayland/compositor_keymap.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::linux_backend {
namespace {

using Clock = std::chrono::steady_clock;

class Watch final : public CompositorKeymapWatch {
 public:
  ~Watch() override {
    if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) wl_display_disconnect(display_);
    if (context_ != nullptr) xkb_context_unref(context_);
  }

  bool Connect(std::string* error) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    display_ = wl_display_connect(nullptr);
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (display_ == nullptr || context_ == nullptr) {
      *error = std::string("cannot connect to the Wayland compositor ") +
               (name != nullptr ? name : "") + " for its keymap: " + std::strerror(errno);
      return false;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
      *error = "the Wayland compositor closed the connection";
      return false;
    }
    return true;
  }

  KeymapPtr WaitForKeymap(std::chrono::milliseconds timeout, std::uint32_t* layout) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto deadline = Clock::now() + timeout;
    Pump(0);
    while (!keymap_ && !lost_ && Clock::now() < deadline) {
      Pump(static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count() +
          1));
    }
    changed_ = false;
    *layout = layout_;
    return keymap_ ? KeymapPtr(xkb_keymap_ref(keymap_.get())) : nullptr;
  }

  KeymapPtr ChangedKeymap(std::uint32_t* layout) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Pump(0);
    if (!changed_ || !keymap_) return nullptr;
    changed_ = false;
    *layout = layout_;
    return KeymapPtr(xkb_keymap_ref(keymap_.get()));
  }

 private:
  // Reads what has come in, waiting up to timeoutMs for something.
  void Pump(int timeoutMs) {
    if (lost_) return;
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) {
        lost_ = true;
        return;
      }
    }
    wl_display_flush(display_);
    pollfd fd = {wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) > 0 && (fd.revents & POLLIN) != 0) {
      if (wl_display_read_events(display_) < 0) lost_ = true;
    } else {
      wl_display_cancel_read(display_);
      if ((fd.revents & (POLLHUP | POLLERR)) != 0) lost_ = true;
    }
    if (!lost_ && wl_display_dispatch_pending(display_) < 0) lost_ = true;
  }

  static void OnGlobal(void* data, wl_registry* registry, std::uint32_t id, const char* interface,
                       std::uint32_t version) {
    auto* self = static_cast<Watch*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) != 0 || self->seat_ != nullptr) return;
    self->seat_ = static_cast<wl_seat*>(
        wl_registry_bind(registry, id, &wl_seat_interface, std::min<std::uint32_t>(version, 4)));
    wl_seat_add_listener(self->seat_, &kSeatListener, self);
  }
  static void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

  static void OnCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto* self = static_cast<Watch*>(data);
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (keyboard && self->keyboard_ == nullptr) {
      self->keyboard_ = wl_seat_get_keyboard(seat);
      wl_keyboard_add_listener(self->keyboard_, &kKeyboardListener, self);
    } else if (!keyboard && self->keyboard_ != nullptr) {
      // The keymap stays the one to type by until another comes.
      wl_keyboard_destroy(self->keyboard_);
      self->keyboard_ = nullptr;
    }
  }
  static void OnSeatName(void*, wl_seat*, const char*) {}

  static void OnKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    auto* self = static_cast<Watch*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
      // Only a private mapping is allowed of what may be a shared read-only map.
      void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map != MAP_FAILED) {
        const char* text = static_cast<const char*>(map);
        const std::string copy(text, strnlen(text, size));
        munmap(map, size);
        if (copy != self->text_) {
          KeymapPtr keymap(xkb_keymap_new_from_string(self->context_, copy.c_str(),
                                                      XKB_KEYMAP_FORMAT_TEXT_V1,
                                                      XKB_KEYMAP_COMPILE_NO_FLAGS));
          if (keymap) {
            self->keymap_ = std::move(keymap);
            self->text_ = copy;
            self->layout_ = 0;
            self->changed_ = true;
          }
        }
      }
    }
    close(fd);
  }
  static void OnEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
  static void OnLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
  static void OnKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                    std::uint32_t) {}
  // Sent only while one of this connection's surfaces has the focus: the
  // layout in use, when a compositor tells it.
  static void OnModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t, std::uint32_t group) {
    auto* self = static_cast<Watch*>(data);
    if (group != self->layout_) {
      self->layout_ = group;
      self->changed_ = true;
    }
  }
  static void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

  static constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
  static constexpr wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};
  static constexpr wl_keyboard_listener kKeyboardListener = {OnKeymap, OnEnter,     OnLeave,
                                                             OnKey,    OnModifiers, OnRepeatInfo};

  std::mutex mutex_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  xkb_context* context_ = nullptr;
  KeymapPtr keymap_;
  std::string text_;
  std::uint32_t layout_ = 0;
  bool changed_ = false;
  bool lost_ = false;
};

}  // namespace

std::shared_ptr<CompositorKeymapWatch> WatchCompositorKeymap(std::string* error) {
  auto watch = std::make_shared<Watch>();
  if (!watch->Connect(error)) return nullptr;
  return watch;
}

}  // namespace platform::linux_backend
