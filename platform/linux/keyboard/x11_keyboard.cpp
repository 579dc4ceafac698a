#include "platform/linux/keyboard/x11_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <cstring>

#include "platform/keyboard_constants.h"
#include "platform/linux/x11/windows_1252.h"

namespace platform::linux_backend {
namespace {

constexpr SHORT kNoKey = -1;

// The calling thread's key-state table, as GetKeyboardState shows it.
struct ThreadKeyState {
  std::array<BYTE, 256> table{};
  std::array<bool, 3> toggles{};  // the server's toggles when the table last followed them
  bool seeded = false;
};
thread_local ThreadKeyState threadKeyState;

constexpr std::array<BYTE, 3> kToggleVks = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};

int ModifierOf(BYTE vk) {
  switch (vk) {
    case VK_SHIFT:
      return 0;
    case VK_CONTROL:
      return 1;
    case VK_MENU:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

bool X11Keyboard::Open(const char* displayName, std::string* error) {
  // The first Xlib call of the process: Qt's connection comes later.
  XInitThreads();
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const char* name = displayName != nullptr ? displayName : XDisplayName(nullptr);
  display_ = XOpenDisplay(displayName);
  if (display_ == nullptr) {
    *error = std::string("cannot open the X display \"") + (name != nullptr ? name : "") + "\"";
    return false;
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor)) {
    *error = "the X server lacks the XTEST extension, so no keys can be typed";
    return false;
  }
  int opcode = 0;
  major = XkbMajorVersion;
  minor = XkbMinorVersion;
  if (!XkbQueryExtension(display_, &opcode, &xkbEventType_, &errorBase, &major, &minor)) {
    *error = "the X server lacks the XKEYBOARD extension, so the layout is unknown";
    return false;
  }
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
  keymapStale_ = true;
  RefreshKeymap();
  return true;
}

void X11Keyboard::RefreshKeymap() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type != xkbEventType_) continue;
    const auto& xkb = reinterpret_cast<const XkbAnyEvent&>(event);
    if (xkb.xkb_type == XkbNewKeyboardNotify || xkb.xkb_type == XkbMapNotify) {
      keymapStale_ = true;
    } else if (xkb.xkb_type == XkbStateNotify) {
      const auto& state = reinterpret_cast<const XkbStateNotifyEvent&>(event);
      if (state.group != keymap_.Group()) keymapStale_ = true;
      lockedMods_ = state.locked_mods;
    }
  }
  if (!keymapStale_) return;
  XkbStateRec state{};
  XkbGetState(display_, XkbUseCoreKbd, &state);
  if (keymap_.Load(display_, state.group)) keymapStale_ = false;
}

void X11Keyboard::SendKey(KeyCode keycode, bool press) {
  if (output_ != nullptr)
    output_->Key(keycode, press);
  else
    XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime);
  down_[keycode] = press;
}

KeyCode X11Keyboard::ModifierKey(int modifier) const {
  switch (modifier) {
    case kShift:
      return keymap_.ShiftKey();
    case kControl:
      return keymap_.ControlKey();
    case kAlt:
      return keymap_.AltKey();
    default:
      return keymap_.Level3Key();
  }
}

void X11Keyboard::SetPhysicalModifiers(const std::array<bool, kModifierCount>& wanted) {
  for (int m = kModifierCount - 1; m >= 0; --m) {
    if (pressed_[m] && !wanted[m]) {
      SendKey(pressedKey_[m], false);
      pressed_[m] = false;
    }
  }
  for (int m = 0; m < kModifierCount; ++m) {
    if (wanted[m] && !pressed_[m]) {
      const KeyCode key = ModifierKey(m);
      if (key == 0) continue;
      SendKey(key, true);
      pressed_[m] = true;
      pressedKey_[m] = key;
    }
  }
}

bool X11Keyboard::AnyCharacterKeyDown() const {
  for (int k = 0; k < 256; ++k) {
    if (!down_[k]) continue;
    bool modifier = false;
    for (int m = 0; m < kModifierCount; ++m)
      modifier = modifier || (pressed_[m] && pressedKey_[m] == k);
    if (!modifier) return true;
  }
  return false;
}

// Caps Lock would turn the characters the look-up chose into others, and Num
// Lock decides what a keypad key means: both are set as the key needs them
// while it is down, and put back when no key is down any more.
void X11Keyboard::OverrideLocks(BYTE vk, bool extended, KeyCode keycode) {
  unsigned mask = 0;
  unsigned values = 0;
  if ((lockedMods_ & LockMask) != 0) mask |= LockMask;
  const unsigned numLock = keymap_.NumLockMask();
  if (keymap_.DependsOnNumLock(keycode)) {
    const NumLockNeed need = keymap_.NumLockFor(vk, extended);
    const bool on = (lockedMods_ & numLock) != 0;
    if (need == NumLockNeed::On && !on) {
      mask |= numLock;
      values |= numLock;
    } else if (need == NumLockNeed::Off && on) {
      mask |= numLock;
    }
  }
  if (mask == 0) return;
  if (!locksOverridden_) {
    savedLocks_ = lockedMods_;
    overriddenMask_ = 0;
    locksOverridden_ = true;
  }
  overriddenMask_ |= mask;
  XkbLockModifiers(display_, XkbUseCoreKbd, mask, values);
  lockedMods_ = (lockedMods_ & ~mask) | values;
}

void X11Keyboard::RestoreLocks() {
  if (!locksOverridden_) return;
  XkbLockModifiers(display_, XkbUseCoreKbd, overriddenMask_, savedLocks_ & overriddenMask_);
  lockedMods_ = (lockedMods_ & ~overriddenMask_) | (savedLocks_ & overriddenMask_);
  locksOverridden_ = false;
}

void X11Keyboard::keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  RefreshKeymap();
  const bool up = (dwFlags & KEYEVENTF_KEYUP) != 0;
  const bool extended = (dwFlags & KEYEVENTF_EXTENDEDKEY) != 0;

  // Shift, Control and Alt are pressed on the server only when a key needs
  // them: Control+Alt around a key that has an AltGr character becomes AltGr.
  const int modifier = extended ? -1 : ModifierOf(bVk);
  if (modifier >= 0) {
    if (!up) {
      if (!held_[modifier]) usedWhileHeld_[modifier] = false;
      held_[modifier] = true;
      return;
    }
    held_[modifier] = false;
    if (pressed_[modifier]) {
      SendKey(pressedKey_[modifier], false);
      pressed_[modifier] = false;
    } else if (!usedWhileHeld_[modifier]) {
      // Pressed and let go with no key between: the server still sees both.
      const KeyCode key = ModifierKey(modifier);
      if (key != 0) {
        SendKey(key, true);
        SendKey(key, false);
      }
    }
    return;
  }

  KeyCode keycode = keymap_.KeycodeFor(bVk, extended);
  if (keycode == 0 && bVk == 0 && bScan != 0 && !extended)
    keycode = static_cast<KeyCode>(bScan + 8);
  if (keycode == 0) return;

  if (up) {
    if (down_[keycode]) SendKey(keycode, false);
    if (pressed_[kLevel3]) {
      SendKey(pressedKey_[kLevel3], false);
      pressed_[kLevel3] = false;
    }
    if (!AnyCharacterKeyDown()) RestoreLocks();
    return;
  }

  const bool altGr =
      held_[kControl] && held_[kAlt] && keymap_.TypesAtLevel3(keycode, held_[kShift]);
  std::array<bool, kModifierCount> wanted = {held_[kShift], held_[kControl] && !altGr,
                                             held_[kAlt] && !altGr, altGr};
  SetPhysicalModifiers(wanted);
  for (int m = 0; m < kLevel3; ++m) usedWhileHeld_[m] = usedWhileHeld_[m] || held_[m];
  OverrideLocks(bVk, extended, keycode);
  // A key still held by someone else (the user's finger on the Enter that
  // closed a box) would swallow this press: it is let go first.
  if (!serverKeysFresh_) XQueryKeymap(display_, serverKeys_.data());
  serverKeysFresh_ = false;
  if (!down_[keycode] && (serverKeys_[keycode / 8] & (1 << (keycode % 8))) != 0) {
    SendKey(keycode, false);
  }
  SendKey(keycode, true);
}

UINT X11Keyboard::MapVirtualKeyA(UINT uCode, UINT uMapType) {
  if (uMapType != MAPVK_VK_TO_VSC || uCode > 0xFF) return 0;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  RefreshKeymap();
  return keymap_.ScanCodeFor(static_cast<BYTE>(uCode));
}

SHORT X11Keyboard::VkKeyScanA(char ch) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  RefreshKeymap();
  const auto byte = static_cast<unsigned char>(ch);
  // Control characters answer as Windows does: their key, or Control and a letter.
  switch (byte) {
    case 0x08:
      return VK_BACK;
    case 0x09:
      return VK_TAB;
    case 0x0A:
      return 0x0200 | VK_RETURN;
    case 0x0D:
      return VK_RETURN;
    case 0x1B:
      return VK_ESCAPE;
    case 0x7F:
      return 0x0200 | VK_BACK;
    default:
      break;
  }
  if (byte >= 0x01 && byte <= 0x1A) {
    const BYTE letter = static_cast<BYTE>('A' + byte - 1);
    return keymap_.KeycodeFor(letter, false) != 0 ? static_cast<SHORT>(0x0200 | letter) : kNoKey;
  }
  if (byte < 0x20) return kNoKey;
  const char32_t codePoint = Windows1252ToUnicode(byte);
  if (codePoint == 0) return kNoKey;
  const KeyChoice choice = keymap_.ForCodePoint(codePoint);
  if (choice.keycode == 0) return kNoKey;
  const BYTE vk = keymap_.VkFor(choice.keycode);
  if (vk == 0) return kNoKey;
  // AltGr answers as Control+Alt, as it does on Windows.
  return static_cast<SHORT>(vk | (choice.shift ? 0x0100 : 0) | (choice.level3 ? 0x0600 : 0));
}

std::array<bool, 3> X11Keyboard::ServerToggles() {
  XkbStateRec state{};
  XkbGetState(display_, XkbUseCoreKbd, &state);
  const unsigned locked = locksOverridden_ ? savedLocks_ : state.locked_mods;
  Bool scroll = False;
  XkbGetNamedIndicator(display_, XInternAtom(display_, "Scroll Lock", False), nullptr, &scroll,
                       nullptr, nullptr);
  return {(locked & LockMask) != 0, (locked & keymap_.NumLockMask()) != 0, scroll == True};
}

// The table follows the server's toggles whenever they change, and keeps what
// SetKeyboardState wrote until then, as a Windows thread's table does.
void X11Keyboard::SyncThreadTable(BYTE* table) {
  ThreadKeyState& own = threadKeyState;
  const std::array<bool, 3> toggles = ServerToggles();
  if (!own.seeded || toggles != own.toggles) {
    for (size_t i = 0; i < kToggleVks.size(); ++i) {
      BYTE& entry = own.table[kToggleVks[i]];
      entry = static_cast<BYTE>((entry & ~1u) | (toggles[i] ? 1u : 0u));
    }
    own.toggles = toggles;
    own.seeded = true;
  }
  const BYTE modifierVks[3] = {VK_SHIFT, VK_CONTROL, VK_MENU};
  for (int m = 0; m < 3; ++m) {
    BYTE& entry = own.table[modifierVks[m]];
    entry = static_cast<BYTE>((entry & ~0x80u) | (held_[m] ? 0x80u : 0u));
  }
  if (table != nullptr) std::memcpy(table, own.table.data(), own.table.size());
}

SHORT X11Keyboard::GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || nVirtKey > 0xFF) return 0;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SyncThreadTable(nullptr);
  const BYTE entry = threadKeyState.table[nVirtKey];
  return static_cast<SHORT>(((entry & 0x80) != 0 ? 0x8000 : 0) | (entry & 1));
}

BOOL X11Keyboard::GetKeyboardState(BYTE* lpKeyState) {
  if (lpKeyState == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SyncThreadTable(lpKeyState);
  return 1;
}

BOOL X11Keyboard::SetKeyboardState(BYTE* lpKeyState) {
  if (lpKeyState == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ThreadKeyState& own = threadKeyState;
  std::memcpy(own.table.data(), lpKeyState, own.table.size());
  own.toggles = ServerToggles();
  own.seeded = true;
  return 1;
}

// The program's own windows take their key events from Qt, so no message is
// ever waiting here; what the pump must give is that every event sent so far
// has reached the server before the next one is made. The round trip that
// waits for that also brings the server's key state for the next press.
BOOL X11Keyboard::PeekMessageA(MSG*, HWND, UINT, UINT, UINT) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (output_ != nullptr) output_->Flush();
  XQueryKeymap(display_, serverKeys_.data());
  serverKeysFresh_ = true;
  return 0;
}

BOOL X11Keyboard::TranslateMessage(const MSG*) {
  return 0;
}

LRESULT X11Keyboard::DispatchMessageA(const MSG*) {
  return 0;
}

int X11Keyboard::MessageBoxA(HWND, const char* lpText, const char* lpCaption, UINT uType) {
  if (messageBox_)
    messageBox_(lpText != nullptr ? lpText : "", lpCaption != nullptr ? lpCaption : "", uType);
  return 1;  // IDOK
}

void X11Keyboard::ReleaseHeldKeys() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (display_ == nullptr) return;
  for (int k = 0; k < 256; ++k) {
    if (down_[k]) SendKey(static_cast<KeyCode>(k), false);
  }
  pressed_ = {};
  held_ = {};
  RestoreLocks();
  if (output_ != nullptr) output_->ReleaseAll();
  XSync(display_, False);
}

}  // namespace platform::linux_backend
