#include "platform/linux/keyboard/xtest/xtest_output.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/extensions/XTest.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <thread>

#include "platform/linux/x11/protocol_errors.h"

namespace platform::linux_backend {
namespace {

// At most this many spare keycodes are taken (a keymap has some dozens).
constexpr std::size_t kSparePool = 64;
// How long a binding is kept at least after its key was typed: time enough
// for a client to have looked the key up. A client reads the changed keymap
// lazily, when it looks up a key after the change's notice has arrived, even
// one typed before the change; a change that came too soon would make it read
// the key as the newer binding.
constexpr std::chrono::seconds kBindingKept{1};

}  // namespace

std::unique_ptr<XTestOutput> XTestOutput::Open(const char* displayName, std::string* error) {
  std::unique_ptr<XTestOutput> output(new XTestOutput());
  if (!output->Connect(displayName, error)) return nullptr;
  return output;
}

bool XTestOutput::Connect(const char* displayName, std::string* error) {
  // The first Xlib call of the process: Qt's connection comes later.
  XInitThreads();
  const char* name = displayName != nullptr ? displayName : XDisplayName(nullptr);
  display_ = XOpenDisplay(displayName);
  if (display_ == nullptr) {
    *error = std::string("cannot open the X display \"") + (name != nullptr ? name : "") + "\"";
    return false;
  }
  ReportProtocolErrorsOf(display_);
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor)) {
    *error = "the X server lacks the XTEST extension, so no keys can be typed";
    return false;
  }
  int opcode = 0;
  major = XkbMajorVersion;
  minor = XkbMinorVersion;
  xcb_connection_t* connection = XGetXCBConnection(display_);
  if (!XkbQueryExtension(display_, &opcode, &xkbEventType_, &errorBase, &major, &minor) ||
      !xkb_x11_setup_xkb_extension(
          connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
          XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
    *error = "the X server lacks the XKEYBOARD extension, so the layout is unknown";
    return false;
  }
  deviceId_ = xkb_x11_get_core_keyboard_device_id(connection);
  context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  // Typed keys go through even while another client grabs the server.
  XTestGrabControl(display_, True);
  XkbSelectEvents(display_, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                  XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
  XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify,
                        XkbGroupStateMask | XkbModifierLockMask,
                        XkbGroupStateMask | XkbModifierLockMask);
  XkbStateRec state{};
  XkbGetState(display_, XkbUseCoreKbd, &state);
  lockedMods_ = state.locked_mods;
  layout_ = state.group;
  if (context_ == nullptr || deviceId_ < 0 || !LoadKeymap()) {
    *error = "the X server's keymap cannot be read";
    return false;
  }
  FindSpareKeycodes();
  return true;
}

XTestOutput::~XTestOutput() {
  if (display_ != nullptr) {
    ReportProtocolErrorsOf(nullptr);
    XCloseDisplay(display_);
  }
  if (context_ != nullptr) xkb_context_unref(context_);
}

bool XTestOutput::LoadKeymap() {
  KeymapPtr keymap(xkb_x11_keymap_new_from_device(context_, XGetXCBConnection(display_), deviceId_,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return false;
  keymap_ = std::move(keymap);
  keymapStale_ = false;
  return true;
}

void XTestOutput::FindSpareKeycodes() {
  int minKey = 0, maxKey = 0, perKey = 0;
  XDisplayKeycodes(display_, &minKey, &maxKey);
  KeySym* syms =
      XGetKeyboardMapping(display_, static_cast<KeyCode>(minKey), maxKey - minKey + 1, &perKey);
  if (syms == nullptr) return;
  // From the top, where keyboards have the fewest keys.
  for (int k = maxKey; k >= minKey && spares_.size() < kSparePool; --k) {
    bool empty = true;
    for (int i = 0; i < perKey; ++i) empty = empty && syms[(k - minKey) * perKey + i] == NoSymbol;
    if (empty) spares_.push_back({static_cast<unsigned char>(k), 0, {}});
  }
  XFree(syms);
}

KeymapPtr XTestOutput::ServerKeymap(std::uint32_t* layout) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ReadEvents();
  if (keymapStale_) LoadKeymap();
  layoutMoved_ = false;
  *layout = layout_;
  return KeymapPtr(xkb_keymap_ref(keymap_.get()));
}

void XTestOutput::ReadEvents() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != xkbEventType_) continue;
    const auto& xkb = reinterpret_cast<const XkbAnyEvent&>(event);
    if (xkb.xkb_type == XkbNewKeyboardNotify || xkb.xkb_type == XkbMapNotify) {
      keymapStale_ = true;
    } else if (xkb.xkb_type == XkbStateNotify) {
      const auto& state = reinterpret_cast<const XkbStateNotifyEvent&>(event);
      if (static_cast<std::uint32_t>(state.group) != layout_) {
        layout_ = static_cast<std::uint32_t>(state.group);
        layoutMoved_ = true;
      }
      lockedMods_ = state.locked_mods;
    }
  }
}

KeymapPtr XTestOutput::ChangedKeymap(std::uint32_t* layout) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ReadEvents();
  if (!keymapStale_ && !layoutMoved_) return nullptr;
  if (keymapStale_ && !LoadKeymap()) return nullptr;
  layoutMoved_ = false;
  *layout = layout_;
  return KeymapPtr(xkb_keymap_ref(keymap_.get()));
}

void XTestOutput::Key(XkbKeycode keycode, bool press) {
  if (keycode > 255) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime);
  down_[keycode] = press;
  sentSinceSync_ = true;
  // A press goes out at once: the pump waits after its release only.
  if (press) XFlush(display_);
}

// The round trip that waits for the server also brings its key state for the
// next press; none is needed when nothing was sent since the last one.
void XTestOutput::Flush() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!sentSinceSync_ && serverKeysFresh_) return;
  XQueryKeymap(display_, serverKeys_.data());
  serverKeysFresh_ = true;
  sentSinceSync_ = false;
}

bool XTestOutput::HeldElsewhere(XkbKeycode keycode) {
  if (keycode > 255) return false;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!serverKeysFresh_) {
    XQueryKeymap(display_, serverKeys_.data());
    sentSinceSync_ = false;
  }
  serverKeysFresh_ = false;
  return !down_[keycode] && (serverKeys_[keycode / 8] & (1 << (keycode % 8))) != 0;
}

unsigned long XTestOutput::BoundKeysym(unsigned char keycode) {
  int perKey = 0;
  KeySym* syms = XGetKeyboardMapping(display_, keycode, 1, &perKey);
  if (syms == nullptr) return NoSymbol;
  const unsigned long bound = perKey > 0 ? syms[0] : NoSymbol;
  XFree(syms);
  return bound;
}

bool XTestOutput::TypeCharacter(char32_t codePoint) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (codePoint == 0) return false;
  const unsigned long keysym = xkb_utf32_to_keysym(codePoint);
  while (!spares_.empty()) {
    auto slot = spares_.begin();
    for (auto spare = spares_.begin(); spare != spares_.end(); ++spare) {
      if (spare->keysym == keysym) {
        slot = spare;
        break;
      }
      if (spare->lastUse < slot->lastUse) slot = spare;
    }
    // A new keymap (setxkbmap) may have given the key code to a key of its
    // own, or taken the binding away: the slot is checked on the server.
    const unsigned long bound = BoundKeysym(slot->keycode);
    if (bound != (slot->keysym != 0 ? slot->keysym : NoSymbol)) {
      if (bound != NoSymbol) {
        spares_.erase(slot);
        continue;
      }
      slot->keysym = 0;
    }
    if (slot->keysym != keysym) {
      if (slot->keysym != 0) {
        XSync(display_, False);
        std::this_thread::sleep_until(slot->lastUse + kBindingKept);
      }
      // The same keysym at both levels: an upper-case letter alone would be
      // made a pair with its lower case, typed without Shift.
      KeySym syms[2] = {keysym, keysym};
      XChangeKeyboardMapping(display_, slot->keycode, 2, syms, 1);
      slot->keysym = keysym;
    }
    slot->lastUse = std::chrono::steady_clock::now();
    // The server sends every client the mapping change before these events.
    XTestFakeKeyEvent(display_, slot->keycode, True, CurrentTime);
    XTestFakeKeyEvent(display_, slot->keycode, False, CurrentTime);
    sentSinceSync_ = true;
    return true;
  }
  return false;
}

unsigned XTestOutput::LockedModifiers() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ReadEvents();
  return lockedMods_;
}

void XTestOutput::LockModifiers(unsigned mask, unsigned values) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  XkbLockModifiers(display_, XkbUseCoreKbd, mask, values);
  sentSinceSync_ = true;
  lockedMods_ = (lockedMods_ & ~mask) | (values & mask);
}

bool XTestOutput::ScrollLockOn() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Bool scroll = False;
  XkbGetNamedIndicator(display_, XInternAtom(display_, "Scroll Lock", False), nullptr, &scroll,
                       nullptr, nullptr);
  return scroll == True;
}

void XTestOutput::ReleaseAll() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (int k = 0; k < 256; ++k) {
    if (down_[k]) XTestFakeKeyEvent(display_, static_cast<unsigned>(k), False, CurrentTime);
  }
  down_ = {};
  // Xlib reads a keymap change when it looks up the next key after the
  // change's notice has come in, even one typed before the change: a client
  // still behind with the last characters would read them unbound.
  std::chrono::steady_clock::time_point lastUse{};
  for (const SpareKey& spare : spares_) {
    if (spare.keysym != 0) lastUse = std::max(lastUse, spare.lastUse);
  }
  if (lastUse != std::chrono::steady_clock::time_point{}) {
    XSync(display_, False);
    std::this_thread::sleep_until(lastUse + kBindingKept);
  }
  for (SpareKey& spare : spares_) {
    // Only bindings still ours: a new keymap may have put a key there.
    if (spare.keysym == 0 || BoundKeysym(spare.keycode) != spare.keysym) continue;
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display_, spare.keycode, 2, none, 1);
    spare.keysym = 0;
  }
  XSync(display_, False);
}

}  // namespace platform::linux_backend
