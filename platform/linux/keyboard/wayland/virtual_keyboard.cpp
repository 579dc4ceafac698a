// The output over zwp_virtual_keyboard_v1. The protocol leaves the modifier
// state to the client: an xkb_state over the uploaded keymap follows every
// key, and the compositor is told the modifiers whenever they change, as a
// real keyboard's driver would.
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/linux/keyboard/key_pace.h"
#include "platform/linux/keyboard/keymaps.h"
#include "platform/linux/keyboard/wayland/character_keys.h"
#include "platform/linux/keyboard/wayland/display_pump.h"
#include "platform/linux/keyboard/wayland/hangup_watch.h"
#include "platform/linux/keyboard/wayland/wayland_session.h"
#include "virtual_keyboard_v1_client.h"

namespace platform::linux_backend {
namespace {

std::uint32_t MonotonicMilliseconds() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The keymap as the compositor takes it: a file descriptor to map, with the
// text and its closing NUL.
int KeymapFile(const std::string& text, std::string* error) {
  const int fd = memfd_create("zym-usb-keymap", MFD_CLOEXEC);
  if (fd < 0) {
    *error = std::string("cannot create the keymap file: ") + std::strerror(errno);
    return -1;
  }
  const char* data = text.c_str();
  std::size_t left = text.size() + 1;
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written <= 0) {
      *error = std::string("cannot write the keymap file: ") + std::strerror(errno);
      close(fd);
      return -1;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return fd;
}

class VirtualKeyboard final : public KeyOutput {
 public:
  VirtualKeyboard(WaylandSessionPtr session, CharacterKeys keys)
      : session_(std::move(session)), keys_(std::move(keys)) {}

  ~VirtualKeyboard() override {
    // Only tests end an output; the program ends through _exit.
    ReleaseAll();
    watch_.Stop();
    if (keyboard_ != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard_);
    if (state_ != nullptr) xkb_state_unref(state_);
  }

  bool Open(std::string* error) {
    keymap_ = KeymapFromText(keys_.keymapText);
    if (!keymap_) {
      *error = "the keymap for the virtual keyboard does not compile";
      return false;
    }
    state_ = xkb_state_new(keymap_.get());
    const int fd = KeymapFile(keys_.keymapText, error);
    if (fd < 0) return false;
    keyboard_ =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(session_->manager, session_->seat);
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1,
                                   static_cast<std::uint32_t>(fd),
                                   static_cast<std::uint32_t>(keys_.keymapText.size() + 1));
    close(fd);
    // The compositor has the keymap once it has answered: a key sent before
    // that could go out under a keymap the receiving window does not have.
    const Answer answer = trip_.Run();
    if (answer == Answer::Lost) {
      *error = "the Wayland compositor " + session_->name + " refused the virtual keyboard (" +
               std::strerror(wl_display_get_error(session_->display)) + ")";
      return false;
    }
    if (answer == Answer::Late) {
      *error = "the Wayland compositor " + session_->name + " does not answer";
      return false;
    }
    watch_.Start(wl_display_get_fd(session_->display), session_->name);
    return true;
  }

  void Key(XkbKeycode keycode, bool press) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (keycode < 8 || keycode >= down_.size()) return;
    // A release of a key not held means nothing; a second press of a held
    // key is what auto-repeat sends, and goes out.
    if (!press && !down_[keycode]) return;
    down_[keycode] = press;
    pace_.Wait();
    // The compositor may have moved this keyboard to another layout (sway's
    // xkb_switch_layout moves every keyboard of the seat): each press goes
    // with the state the key was chosen by. The compositor passes the
    // modifiers on only when they changed.
    if (press) SendModifiers();
    zwp_virtual_keyboard_v1_key(
        keyboard_, MonotonicMilliseconds(), keycode - 8,
        press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    if (xkb_state_update_key(state_, keycode, press ? XKB_KEY_DOWN : XKB_KEY_UP) != 0)
      SendModifiers();
  }

  void Flush() override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AfterRoundTrip(*session_, trip_.Run());
  }

  bool TypeCharacter(char32_t codePoint) override {
    const auto key = keys_.keyFor.find(codePoint);
    if (key == keys_.keyFor.end()) return false;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Key(key->second, true);
    Key(key->second, false);
    return true;
  }

  void ReleaseAll() override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (keyboard_ == nullptr) return;
    for (XkbKeycode keycode = 0; keycode < down_.size(); ++keycode) {
      if (down_[keycode]) Key(keycode, false);
    }
    // Locks the program set (Caps Lock) are let go as well: nothing of the
    // program's own state outlives it on the compositor.
    xkb_state_unref(state_);
    state_ = xkb_state_new(keymap_.get());
    SendModifiers();
    // A broken connection can carry nothing more, and a frozen compositor is
    // not waited for past the deadline; the compositor lets go of what the
    // keyboard held when the connection goes.
    trip_.Run();
  }

 private:
  void SendModifiers() {
    zwp_virtual_keyboard_v1_modifiers(
        keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
  }

  std::recursive_mutex mutex_;
  WaylandSessionPtr session_;
  CharacterKeys keys_;
  KeymapPtr keymap_;
  xkb_state* state_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  std::array<bool, kMaxVirtualKeycode + 1> down_{};
  // The compositor passes each key on to the focused window at once: a
  // window that reads more slowly than this output types is not outrun.
  KeyPace pace_{kWindowKeysPerFrame, kFrame};
  RoundTrip trip_{session_->display};
  HangupWatch watch_;
};

}  // namespace

std::unique_ptr<KeyOutput> OpenVirtualKeyboard(WaylandSessionPtr session,
                                               const std::string& keymapText, std::string* error) {
  if (session == nullptr || !OffersVirtualKeyboard(*session)) {
    *error = "the Wayland compositor offers no virtual keyboard (zwp_virtual_keyboard_manager_v1)";
    return nullptr;
  }
  auto keyboard =
      std::make_unique<VirtualKeyboard>(std::move(session), AddCharacterKeys(keymapText));
  if (!keyboard->Open(error)) return nullptr;
  return keyboard;
}

}  // namespace platform::linux_backend
