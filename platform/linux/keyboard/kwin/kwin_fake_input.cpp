// The output over KWin's org_kde_kwin_fake_input. KWin takes its keys as from
// a keyboard of the seat: Shift and AltGr are pressed as keys, and KWin's own
// keymap, in the layout in use, decides what a key types.
#include "platform/linux/keyboard/kwin/kwin_fake_input.h"

#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "fake_input_client.h"
#include "keystate_client.h"
#include "platform/application_title.h"
#include "platform/linux/keyboard/key_pace.h"
#include "platform/linux/keyboard/key_receiver.h"
#include "platform/linux/keyboard/kwin/kwin_layouts.h"
#include "platform/linux/keyboard/wayland/display_pump.h"
#include "platform/linux/keyboard/wayland/hangup_watch.h"
#include "platform/linux/keyboard/wayland/keymap_listener.h"
#include "platform/linux/keyboard/wayland/wayland_keyboard.h"
#include "platform/linux/keyboard/wayland/wayland_session.h"

namespace platform::linux_backend {
namespace {

// keyboard_key came with version 4.
constexpr std::uint32_t kKeysSince = 4;
constexpr XkbKeycode kKeycodeLimit = 256 + 8;
// The real modifiers of the locks, as the layout engine names them.
constexpr unsigned kLockMask = 1u << 1;
constexpr unsigned kNumLockMask = 1u << 4;  // Mod2, where every keymap puts Num Lock

// The output is its own receiver: KWin's keymap, and the layout in use.
class KwinFakeInput final : public KeyOutput, public KeyReceiver {
 public:
  explicit KwinFakeInput(WaylandSessionPtr session) : session_(std::move(session)) {}

  ~KwinFakeInput() override {
    // Only tests end an output; the program ends through _exit.
    ReleaseAll();
    watch_.Stop();
    keymaps_.reset();
    if (keystate_ != nullptr) {
      // Before version 4 the object has no destroy request: only the proxy goes.
      if (org_kde_kwin_keystate_get_version(keystate_) >=
          ORG_KDE_KWIN_KEYSTATE_DESTROY_SINCE_VERSION)
        org_kde_kwin_keystate_destroy(keystate_);
      else
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keystate_));
    }
    if (fakeInput_ != nullptr) org_kde_kwin_fake_input_destroy(fakeInput_);
  }

  bool Open(std::string* error) {
    // The session keeps only the versions of what it saw announced; a
    // registry of the output's own gives the name to bind.
    wl_registry* registry = wl_display_get_registry(session_->display);
    wl_registry_add_listener(registry, &kRegistryListener, this);
    const Answer answered = trip_.Run();
    wl_registry_destroy(registry);
    if (answered != Answer::Came || fakeInput_ == nullptr) {
      *error = "the Wayland compositor " + session_->name + " withdrew its fake input";
      return false;
    }
    // The locks, where KWin grants its key states too (the same menu entry).
    if (keystate_ != nullptr) {
      org_kde_kwin_keystate_add_listener(keystate_, &kKeystateListener, this);
      org_kde_kwin_keystate_fetchStates(keystate_);
    }
    // KWin drops every event of a client that has not said who it is.
    org_kde_kwin_fake_input_authenticate(fakeInput_, ApplicationTitle,
                                         "types the readings of the ZYM instrument");
    // The compositor sends the keymap at once for a new keyboard object, and
    // again whenever it changes.
    keymaps_ = std::make_unique<KeymapListener>(*session_);
    const Answer answer = keymaps_->ReadFirstKeymap();
    if (answer != Answer::Came) {
      *error = "the Wayland compositor " + session_->name +
               (answer == Answer::Lost ? " closed the connection" : " does not answer");
      return false;
    }
    std::uint32_t ignored = 0;
    keymap_ = keymaps_->Keymap(&ignored);
    if (!keymap_) {
      *error = "KWin sent no keymap that compiles for its keyboard";
      return false;
    }
    std::string busError;
    busOpen_ = layouts_.Open(&busError);
    if (!busOpen_) busError_ = busError;
    AskLayout();
    watch_.Start(wl_display_get_fd(session_->display), session_->name);
    return true;
  }

  // The keymap and the layout in use at the open.
  KeymapPtr Keymap(std::uint32_t* layout) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    *layout = LayoutInUse();
    return KeymapPtr(xkb_keymap_ref(keymap_.get()));
  }

  void Key(XkbKeycode keycode, bool press) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (keycode < 9 || keycode >= kKeycodeLimit) return;
    if (!press && !down_[keycode]) return;
    down_[keycode] = press;
    // KWin passes each key on to the window at once, into a buffer that
    // drops the window when it overflows.
    pace_.Wait();
    org_kde_kwin_fake_input_keyboard_key(
        fakeInput_, keycode - 8,
        press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    // A press goes out at once (the reading's first key is what the user
    // waits for); the release is sent with the round trip of Flush.
    if (press && wl_display_flush(session_->display) < 0 && errno != EAGAIN)
      WaylandConnectionLost(session_->name);
  }

  // KWin hands a key to the focused window while it reads the request, so a
  // round trip covers every key sent before, and brings any new keymap.
  void Flush() override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AfterRoundTrip(*session_, trip_.Run());
  }

  // The fake input has keys only: a character without a key on KWin's
  // layout cannot be typed through it.
  bool TypeCharacter(char32_t) override { return false; }

  void ReleaseAll() override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (fakeInput_ == nullptr) return;
    for (XkbKeycode keycode = 0; keycode < down_.size(); ++keycode) {
      if (down_[keycode]) Key(keycode, false);
    }
    // A broken connection can carry nothing more, and a frozen KWin is not
    // waited for past the deadline; KWin lets go of what the device held
    // when the client goes.
    trip_.Run();
  }

  KeymapPtr ChangedKeymap(std::uint32_t* layout) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReadPendingEvents();
    const bool layoutMoved = layouts_.Poll();
    std::uint32_t ignored = 0;
    KeymapPtr changed = keymaps_->ChangedKeymap(&ignored);
    const bool keymapMoved = changed != nullptr;
    if (keymapMoved) {
      keymap_ = std::move(changed);
      AskLayout();
    }
    if (!keymapMoved && !layoutMoved) return nullptr;
    *layout = LayoutInUse();
    return KeymapPtr(xkb_keymap_ref(keymap_.get()));
  }

  unsigned LockedModifiers() override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReadPendingEvents();
    return locked_;
  }

  // KWin takes no lock state from a client: its lock keys are pressed, as a
  // user would. Without the key states nothing is known to be locked.
  void LockModifiers(unsigned mask, unsigned values) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (keystate_ == nullptr) return;
    bool pressed = false;
    for (const unsigned lockMask : {kLockMask, kNumLockMask}) {
      if ((mask & lockMask) == 0 || (locked_ & lockMask) == (values & lockMask)) continue;
      const XkbKeycode key =
          KeyWithSym(lockMask == kLockMask ? XKB_KEY_Caps_Lock : XKB_KEY_Num_Lock);
      if (key == 0) continue;
      Key(key, true);
      Key(key, false);
      locked_ ^= lockMask;
      pressed = true;
    }
    // KWin tells the new states while it takes the keys: after the round trip
    // no older state is still on its way to be read as the current one.
    if (pressed) AfterRoundTrip(*session_, trip_.Run());
  }

  bool ScrollLockOn() override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ReadPendingEvents();
    return scrollLock_;
  }

 private:
  // The key whose first level gives keysym, in the first layout.
  XkbKeycode KeyWithSym(xkb_keysym_t keysym) const {
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap_.get());
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_.get()); key <= last; ++key) {
      const xkb_keysym_t* syms = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap_.get(), key, 0, 0, &syms) == 1 &&
          syms[0] == keysym)
        return key;
    }
    return 0;
  }

  std::uint32_t LayoutInUse() const {
    return layouts_.Current() < xkb_keymap_num_layouts(keymap_.get()) ? layouts_.Current() : 0;
  }

  // Which of the keymap's layouts KWin types by. With one there is nothing
  // to ask (KWin serves its layouts interface only with several).
  void AskLayout() {
    if (xkb_keymap_num_layouts(keymap_.get()) < 2) return;
    std::string error = busError_;
    if ((busOpen_ && layouts_.AskCurrent(&error)) || warned_) return;
    warned_ = true;
    std::fprintf(stderr,
                 "zym-usb: warning: KWin's keyboard layouts cannot be read over D-Bus (%s), so "
                 "readings are typed by its first layout, and a change of layout goes unseen\n",
                 error.c_str());
  }

  // What the compositor has sent (a new keymap), without waiting for more.
  // A broken connection or a protocol error ends the program as a lost
  // compositor does: nothing more can be typed through it.
  void ReadPendingEvents() {
    if (keymaps_->Pump(WaylandClock::now()) == Answer::Lost) WaylandConnectionLost(session_->name);
  }

  static void OnGlobal(void* data, wl_registry* registry, std::uint32_t id, const char* interface,
                       std::uint32_t version) {
    auto* self = static_cast<KwinFakeInput*>(data);
    if (std::strcmp(interface, org_kde_kwin_keystate_interface.name) == 0 &&
        self->keystate_ == nullptr) {
      // Version 4 has destroy; the states themselves are in every version.
      self->keystate_ = static_cast<org_kde_kwin_keystate*>(wl_registry_bind(
          registry, id, &org_kde_kwin_keystate_interface, std::min<std::uint32_t>(version, 4)));
      return;
    }
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0 ||
        version < kKeysSince || self->fakeInput_ != nullptr)
      return;
    self->fakeInput_ = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, id, &org_kde_kwin_fake_input_interface, kKeysSince));
  }
  static void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

  static void OnKeyState(void* data, org_kde_kwin_keystate*, std::uint32_t key,
                         std::uint32_t state) {
    auto* self = static_cast<KwinFakeInput*>(data);
    const bool on = state != ORG_KDE_KWIN_KEYSTATE_STATE_UNLOCKED;
    if (key == ORG_KDE_KWIN_KEYSTATE_KEY_SCROLLLOCK) {
      self->scrollLock_ = on;
      return;
    }
    const unsigned mask = key == ORG_KDE_KWIN_KEYSTATE_KEY_CAPSLOCK  ? kLockMask
                          : key == ORG_KDE_KWIN_KEYSTATE_KEY_NUMLOCK ? kNumLockMask
                                                                     : 0;
    self->locked_ = on ? self->locked_ | mask : self->locked_ & ~mask;
  }
  static constexpr org_kde_kwin_keystate_listener kKeystateListener = {OnKeyState};

  std::recursive_mutex mutex_;
  WaylandSessionPtr session_;
  org_kde_kwin_fake_input* fakeInput_ = nullptr;
  RoundTrip trip_{session_->display};
  std::unique_ptr<KeymapListener> keymaps_;
  KeymapPtr keymap_;
  org_kde_kwin_keystate* keystate_ = nullptr;
  unsigned locked_ = 0;
  bool scrollLock_ = false;
  KwinLayouts layouts_;
  bool busOpen_ = false;
  std::string busError_;
  bool warned_ = false;
  std::array<bool, kKeycodeLimit> down_{};
  KeyPace pace_{kWindowKeysPerFrame, kFrame};
  HangupWatch watch_;
};

}  // namespace

bool KwinFakeInputOffered(OutputContext& context) {
  const WaylandSession* session = context.Wayland();
  return session != nullptr && session->seat != nullptr &&
         OffersInterface(*session, org_kde_kwin_fake_input_interface.name, kKeysSince);
}

OpenedOutput OpenKwinFakeInput(OutputContext& context, std::string* error) {
  WaylandSession* session = context.Wayland();
  if (session == nullptr) {
    *error = "no Wayland compositor to type into: " + context.WaylandError();
    return {};
  }
  if (session->seat == nullptr) {
    *error = "the Wayland compositor has no seat to type on";
    return {};
  }
  if (!OffersInterface(*session, org_kde_kwin_fake_input_interface.name, 1)) {
    *error =
        "KWin does not offer its fake input (org_kde_kwin_fake_input) to this program: it grants "
        "it only to a program started by the absolute path in the Exec line of an installed "
        "menu entry that asks for it, as zym-usb's own does (README, section \"KDE Plasma\")";
    return {};
  }
  if (!OffersInterface(*session, org_kde_kwin_fake_input_interface.name, kKeysSince)) {
    *error = "this KWin's fake input has no keys: they came with its version 4";
    return {};
  }
  auto output = std::make_shared<KwinFakeInput>(context.TakeWayland());
  if (!output->Open(error)) return {};
  OpenedOutput opened;
  ChooseKeymap(context, &opened, [&](OpenedOutput* own) {
    own->keymap = output->Keymap(&own->layout);
    own->keymapSource = "KWin's";
    return true;
  });
  opened.output = output;
  opened.receiver = std::move(output);
  return opened;
}

}  // namespace platform::linux_backend
