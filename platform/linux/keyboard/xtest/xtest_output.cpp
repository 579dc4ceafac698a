#include "platform/linux/keyboard/xtest/xtest_output.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/extensions/XTest.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <thread>

#include "platform/linux/keyboard/keymaps.h"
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
  std::reverse(spares_.begin(), spares_.end());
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
  // Once the server's keymap has a bound spare key, the layout types its
  // character by that key like any other: it is in use all the same.
  for (SpareKey& spare : spares_) {
    if (spare.keycode == keycode && spare.keysym != 0)
      spare.lastUse = std::chrono::steady_clock::now();
  }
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

bool XTestOutput::ChangeSpareKeys(std::size_t index, unsigned long keysym) {
  const int first = spares_.front().keycode;
  const int count = spares_.back().keycode - first + 1;
  // Nobody changes a key between the read of the span and its rewrite.
  XGrabServer(display_);
  XkbDescPtr span = XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
  bool ours = span != nullptr;
  // A new keymap (setxkbmap) may have given a spare key code to a key of its
  // own, or taken a binding away: such a key code is no longer spare.
  for (std::size_t i = 0; ours && i < spares_.size();) {
    const unsigned char keycode = spares_[i].keycode;
    const unsigned long bound =
        XkbKeyNumSyms(span, keycode) > 0 ? XkbKeySym(span, keycode, 0) : NoSymbol;
    if (bound == NoSymbol) spares_[i].keysym = 0;
    if (bound == NoSymbol || bound == spares_[i].keysym) {
      ++i;
      continue;
    }
    if (keysym != 0 && i == index) ours = false;
    if (i < index) --index;
    spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (ours) {
    for (std::size_t i = 0; i < spares_.size(); ++i) {
      if (keysym != 0 ? i != index : spares_[i].keysym == 0) continue;
      const unsigned char keycode = spares_[i].keycode;
      XkbSymMapRec& map = span->map->key_sym_map[keycode];
      if (keysym != 0) {
        // One level: the character alone whatever Shift, never paired with
        // a case of its own.
        XkbResizeKeySyms(span, keycode, 1)[0] = keysym;
        map.kt_index[0] = XkbOneLevelIndex;
        map.group_info = XkbSetGroupInfo(1, XkbWrapIntoRange, 0);
        map.width = 1;
      } else {
        XkbResizeKeySyms(span, keycode, 0);
        map.group_info = 0;
      }
      spares_[i].keysym = keysym;
    }
    XkbMapChangesRec changes{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(first);
    changes.num_key_syms = static_cast<unsigned char>(count);
    XkbChangeMap(display_, span, &changes);
  }
  XUngrabServer(display_);
  if (span != nullptr) XkbFreeKeyboard(span, XkbAllComponentsMask, True);
  return ours;
}

bool XTestOutput::TypeCharacter(char32_t codePoint) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (codePoint == 0) return false;
  const unsigned long keysym = CharacterKeysym(codePoint);
  if (keysym == NoSymbol) return false;
  while (!spares_.empty()) {
    std::size_t slot = 0;
    for (std::size_t i = 0; i < spares_.size(); ++i) {
      if (spares_[i].keysym == keysym) {
        slot = i;
        break;
      }
      if (spares_[i].lastUse < spares_[slot].lastUse) slot = i;
    }
    if (spares_[slot].keysym == keysym) {
      // Still ours after whatever keymap came meanwhile?
      if (BoundKeysym(spares_[slot].keycode) != keysym && !ChangeSpareKeys(slot, keysym)) continue;
    } else {
      if (spares_[slot].keysym != 0) {
        XSync(display_, False);
        std::this_thread::sleep_until(spares_[slot].lastUse + kBindingKept);
      }
      if (!ChangeSpareKeys(slot, keysym)) continue;
    }
    spares_[slot].lastUse = std::chrono::steady_clock::now();
    // The server sends every client the mapping change before these events.
    XTestFakeKeyEvent(display_, spares_[slot].keycode, True, CurrentTime);
    XTestFakeKeyEvent(display_, spares_[slot].keycode, False, CurrentTime);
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
    ChangeSpareKeys(0, 0);
  }
  XSync(display_, False);
}

}  // namespace platform::linux_backend
