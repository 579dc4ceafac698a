// Return through zwp_virtual_keyboard_v1, with a US keymap of its own.
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>

#include "bench/minimal_typist/key_sender.h"
#include "bench/minimal_typist/wayland_globals.h"
#include "virtual_keyboard_v1_client.h"

namespace bench {
namespace {

// Timestamps for the key events: CLOCK_MONOTONIC in milliseconds, cut to 32 bits, so the value
// wraps around after about 49.7 days.
std::uint32_t Milliseconds() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The text of the "us" keymap, with its closing NUL, in a file to hand over.
int UsKeymapFile(std::uint32_t* size) {
  // The null rule names leave rules, model, variant and options to libxkbcommon's defaults; only
  // the layout is fixed.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names = {nullptr, nullptr, "us", nullptr, nullptr};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text =
      keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  // A memfd gives the keymap a descriptor that the compositor can map. With no text there is no
  // file, and fd stays -1.
  const int fd = text != nullptr ? memfd_create("keymap", MFD_CLOEXEC) : -1;
  *size = text != nullptr ? static_cast<std::uint32_t>(std::strlen(text) + 1) : 0;
  // A short write returns -1, which OpenVirtualKeyboardSender reports as a keymap that does not
  // compile.
  if (fd >= 0 && write(fd, text, *size) != static_cast<ssize_t>(*size)) {
    close(fd);
    return -1;
  }
  std::free(text);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return fd;
}

// Owns the connection and the virtual keyboard. Each key carries its own timestamp, and the
// release goes out in the same flush as the press.
class VirtualKeyboardSender final : public KeySender {
 public:
  VirtualKeyboardSender(wl_display* display, zwp_virtual_keyboard_v1* keyboard)
      : display_(display), keyboard_(keyboard) {}
  ~VirtualKeyboardSender() override {
    zwp_virtual_keyboard_v1_destroy(keyboard_);
    wl_display_disconnect(display_);
  }

  void SendReturn() override {
    zwp_virtual_keyboard_v1_key(keyboard_, Milliseconds(), kEvdevEnter,
                                WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard_, Milliseconds(), kEvdevEnter,
                                WL_KEYBOARD_KEY_STATE_RELEASED);
    wl_display_flush(display_);
  }
  // Returns once the compositor has answered a sync sent after all earlier requests.
  void Finish() override { wl_display_roundtrip(display_); }

 private:
  wl_display* display_;
  zwp_virtual_keyboard_v1* keyboard_;
};

}  // namespace

std::unique_ptr<KeySender> OpenVirtualKeyboardSender(std::string* error) {
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
  wl_display* display = ConnectAndBind(
      {{&wl_seat_interface, 1, reinterpret_cast<void**>(&seat)},
       {&zwp_virtual_keyboard_manager_v1_interface, 1, reinterpret_cast<void**>(&manager)}},
      error);
  if (display == nullptr) return nullptr;
  std::uint32_t size = 0;
  const int fd = UsKeymapFile(&size);
  if (fd < 0) {
    *error = "the us keymap does not compile";
    wl_display_disconnect(display);
    return nullptr;
  }
  // The virtual keyboard is tied to the seat bound above. Its keys mean nothing until the keymap
  // request below is in place.
  auto* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1,
                                 static_cast<std::uint32_t>(fd), size);
  // The queued request holds its own copy of the descriptor, so this one can be closed at once.
  close(fd);
  // Keys sent before the compositor has the keymap would be read without one.
  if (wl_display_roundtrip(display) < 0) {
    *error = "the compositor refused the virtual keyboard";
    wl_display_disconnect(display);
    return nullptr;
  }
  return std::make_unique<VirtualKeyboardSender>(display, keyboard);
}

}  // namespace bench
