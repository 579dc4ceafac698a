#include "platform/linux/keyboard/linux_keyboard.h"

#include <cstring>

#include "platform/keyboard_constants.h"

namespace platform::linux_backend {
namespace {

constexpr unsigned kLockMask = 1u << 1;  // Caps Lock's real modifier

// The calling thread's key-state table, as GetKeyboardState shows it.
struct ThreadKeyState {
  std::array<BYTE, 256> table{};
  std::array<bool, 3> toggles{};  // the receiver's toggles when the table last followed them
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

bool IsHighSurrogate(WORD unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(WORD unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The receiver of an output that has none: nothing changes, nobody else
// presses or locks anything.
class OwnKeyboard final : public KeyReceiver {
 public:
  KeymapPtr ChangedKeymap(std::uint32_t*) override { return nullptr; }
};

}  // namespace

LinuxKeyboard::LinuxKeyboard(std::shared_ptr<KeyOutput> output,
                             std::shared_ptr<KeyReceiver> receiver, KeymapPtr keymap,
                             std::uint32_t layout, bool followKeymap)
    : output_(std::move(output)),
      receiver_(receiver ? std::move(receiver) : std::make_shared<OwnKeyboard>()),
      followKeymap_(followKeymap),
      engine_(keymap.get(), layout) {}

LinuxKeyboard::LinuxKeyboard(OpenedOutput opened)
    : LinuxKeyboard(std::move(opened.output), std::move(opened.receiver), std::move(opened.keymap),
                    opened.layout, opened.followKeymap) {}

void LinuxKeyboard::FollowKeymap() {
  std::uint32_t layout = 0;
  KeymapPtr changed = receiver_->ChangedKeymap(&layout);
  if (!changed || !followKeymap_) return;
  engine_ = LayoutEngine(changed.get(), layout);
  ++layoutNumber_;
}

void LinuxKeyboard::SendKey(XkbKeycode keycode, bool press) {
  if (keycode == 0 || keycode >= LayoutEngine::kKeyLimit) return;
  output_->Key(keycode, press);
  down_[keycode] = press;
  lastSentPress_ = press;
}

XkbKeycode LinuxKeyboard::ModifierKey(int modifier) const {
  switch (modifier) {
    case kShift:
      return engine_.ShiftKey();
    case kControl:
      return engine_.ControlKey();
    case kAlt:
      return engine_.AltKey();
    default:
      return engine_.Level3Key();
  }
}

void LinuxKeyboard::SetPhysicalModifiers(const std::array<bool, kModifierCount>& wanted) {
  for (int m = kModifierCount - 1; m >= 0; --m) {
    if (pressed_[m] && !wanted[m]) {
      SendKey(pressedKey_[m], false);
      pressed_[m] = false;
    }
  }
  for (int m = 0; m < kModifierCount; ++m) {
    if (wanted[m] && !pressed_[m]) {
      const XkbKeycode key = ModifierKey(m);
      if (key == 0) continue;
      SendKey(key, true);
      pressed_[m] = true;
      pressedKey_[m] = key;
    }
  }
}

bool LinuxKeyboard::AnyCharacterKeyDown() const {
  for (size_t k = 0; k < down_.size(); ++k) {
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
void LinuxKeyboard::OverrideLocks(BYTE vk, bool extended, XkbKeycode keycode) {
  const unsigned locked = receiver_->LockedModifiers();
  unsigned mask = 0;
  unsigned values = 0;
  if ((locked & kLockMask) != 0) mask |= kLockMask;
  const unsigned numLock = engine_.NumLockMask();
  if (engine_.DependsOnNumLock(keycode)) {
    const NumLockNeed need = engine_.NumLockFor(vk, extended);
    const bool on = (locked & numLock) != 0;
    if (need == NumLockNeed::On && !on) {
      mask |= numLock;
      values |= numLock;
    } else if (need == NumLockNeed::Off && on) {
      mask |= numLock;
    }
  }
  if (mask == 0) return;
  if (!locksOverridden_) {
    savedLocks_ = locked;
    overriddenMask_ = 0;
    locksOverridden_ = true;
  }
  overriddenMask_ |= mask;
  receiver_->LockModifiers(mask, values);
}

void LinuxKeyboard::RestoreLocks() {
  if (!locksOverridden_) return;
  receiver_->LockModifiers(overriddenMask_, savedLocks_ & overriddenMask_);
  locksOverridden_ = false;
}

void LinuxKeyboard::keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  FollowKeymap();
  const bool up = (dwFlags & KEYEVENTF_KEYUP) != 0;
  const bool extended = (dwFlags & KEYEVENTF_EXTENDEDKEY) != 0;

  // Shift, Control and Alt are pressed only when a key needs them: Control+Alt
  // around a key that has an AltGr character becomes AltGr.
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
      // Pressed and let go with no key between: the receiver still sees both.
      const XkbKeycode key = ModifierKey(modifier);
      SendKey(key, true);
      SendKey(key, false);
    }
    return;
  }

  XkbKeycode keycode = engine_.KeycodeFor(bVk, extended);
  if (keycode == 0 && bVk == 0 && bScan != 0 && !extended) keycode = XkbKeycode{bScan} + 8;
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
      held_[kControl] && held_[kAlt] && engine_.TypesAtLevel3(keycode, held_[kShift]);
  std::array<bool, kModifierCount> wanted = {held_[kShift], held_[kControl] && !altGr,
                                             held_[kAlt] && !altGr, altGr};
  SetPhysicalModifiers(wanted);
  for (int m = 0; m < kLevel3; ++m) usedWhileHeld_[m] = usedWhileHeld_[m] || held_[m];
  OverrideLocks(bVk, extended, keycode);
  // A key still held by someone else (the user's finger on the Enter that
  // closed a box) would swallow this press: it is let go first.
  if (!down_[keycode] && receiver_->HeldElsewhere(keycode)) output_->Key(keycode, false);
  SendKey(keycode, true);
}

UINT LinuxKeyboard::MapVirtualKeyA(UINT uCode, UINT uMapType) {
  if (uMapType != MAPVK_VK_TO_VSC || uCode > 0xFF) return 0;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  FollowKeymap();
  return engine_.ScanCodeFor(static_cast<BYTE>(uCode));
}

SHORT LinuxKeyboard::VkKeyScanA(char ch) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  FollowKeymap();
  return engine_.VkKeyScan(static_cast<unsigned char>(ch));
}

HKL LinuxKeyboard::GetKeyboardLayout(DWORD) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  FollowKeymap();
  return reinterpret_cast<HKL>(layoutNumber_);
}

// A character by the layout's own key where it has one (AltGr levels
// included; a dead key types nothing by itself and is never chosen), else by
// the output's means. Nothing the caller holds is pressed meanwhile.
bool LinuxKeyboard::TypeUnicode(char32_t codePoint) {
  const KeyChoice choice = engine_.ForCodePoint(codePoint);
  if (choice.keycode == 0) {
    OverrideLocks(0, false, 0);  // Caps Lock off: the bound key has letter cases too
    SetPhysicalModifiers({});
    const bool typed = output_->TypeCharacter(codePoint);
    if (!AnyCharacterKeyDown()) RestoreLocks();
    return typed;
  }
  SetPhysicalModifiers({choice.shift, false, false, choice.level3});
  OverrideLocks(engine_.VkFor(choice.keycode), false, choice.keycode);
  if (!down_[choice.keycode] && receiver_->HeldElsewhere(choice.keycode))
    output_->Key(choice.keycode, false);
  SendKey(choice.keycode, true);
  SendKey(choice.keycode, false);
  SetPhysicalModifiers({});
  if (!AnyCharacterKeyDown()) RestoreLocks();
  return true;
}

// Keyboard records only. A Unicode record's key-down types the character
// whole; its key-up has nothing left to do. Other records are key events.
UINT LinuxKeyboard::SendInput(UINT cInputs, INPUT* pInputs, int cbSize) {
  if (pInputs == nullptr || cbSize != static_cast<int>(sizeof(INPUT))) return 0;
  for (UINT i = 0; i < cInputs; ++i) {
    if (pInputs[i].type != INPUT_KEYBOARD) return 0;
    if ((pInputs[i].ki.dwFlags & KEYEVENTF_UNICODE) != 0 && pInputs[i].ki.wScan == 0) return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  FollowKeymap();
  UINT sent = 0;
  for (UINT i = 0; i < cInputs; ++i) {
    const KEYBDINPUT& ki = pInputs[i].ki;
    if ((ki.dwFlags & KEYEVENTF_UNICODE) == 0) {
      keybd_event(static_cast<BYTE>(ki.wVk), static_cast<BYTE>(ki.wScan), ki.dwFlags,
                  ki.dwExtraInfo);
      ++sent;
      continue;
    }
    if ((ki.dwFlags & KEYEVENTF_KEYUP) != 0) {
      ++sent;
      continue;
    }
    char32_t codePoint = ki.wScan;
    // A character beyond the BMP comes as two records' worth of surrogates.
    if (IsHighSurrogate(ki.wScan)) {
      const UINT next = i + 1;
      const bool pair = next < cInputs && (pInputs[next].ki.dwFlags & KEYEVENTF_UNICODE) != 0 &&
                        IsLowSurrogate(pInputs[next].ki.wScan);
      if (!pair) return sent;
      codePoint = 0x10000 + ((char32_t{ki.wScan} - 0xD800) << 10) +
                  (char32_t{pInputs[next].ki.wScan} - 0xDC00);
    } else if (IsLowSurrogate(ki.wScan)) {
      ++sent;  // the second half of a pair typed with the first
      continue;
    }
    if (!TypeUnicode(codePoint)) return sent;
    ++sent;
  }
  return sent;
}

std::array<bool, 3> LinuxKeyboard::Toggles() {
  const unsigned locked = locksOverridden_ ? savedLocks_ : receiver_->LockedModifiers();
  return {(locked & kLockMask) != 0, (locked & engine_.NumLockMask()) != 0,
          receiver_->ScrollLockOn()};
}

// The table follows the receiver's toggles whenever they change, and keeps
// what SetKeyboardState wrote until then, as a Windows thread's table does.
void LinuxKeyboard::SyncThreadTable(BYTE* table) {
  ThreadKeyState& own = threadKeyState;
  const std::array<bool, 3> toggles = Toggles();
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

SHORT LinuxKeyboard::GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || nVirtKey > 0xFF) return 0;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SyncThreadTable(nullptr);
  const BYTE entry = threadKeyState.table[nVirtKey];
  return static_cast<SHORT>(((entry & 0x80) != 0 ? 0x8000 : 0) | (entry & 1));
}

BOOL LinuxKeyboard::GetKeyboardState(BYTE* lpKeyState) {
  if (lpKeyState == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  SyncThreadTable(lpKeyState);
  return 1;
}

BOOL LinuxKeyboard::SetKeyboardState(BYTE* lpKeyState) {
  if (lpKeyState == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  ThreadKeyState& own = threadKeyState;
  std::memcpy(own.table.data(), lpKeyState, own.table.size());
  own.toggles = Toggles();
  own.seeded = true;
  return 1;
}

// The program's own windows take their key events from Qt, so no message is
// ever waiting here; what the pump must give is that every event sent so far
// has reached the receiver, in order, before SendKeys returns. SendKeys never
// ends on a press (it leaves no key down), so the wait after a press is left
// to the release that follows it: the output sends a press at once, and one
// wait after the release covers both, and brings the receiver's key state for
// the next press (keys held by someone else are let go first).
BOOL LinuxKeyboard::PeekMessageA(MSG*, HWND, UINT, UINT, UINT) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!lastSentPress_) output_->Flush();
  return 0;
}

BOOL LinuxKeyboard::TranslateMessage(const MSG*) {
  return 0;
}

LRESULT LinuxKeyboard::DispatchMessageA(const MSG*) {
  return 0;
}

int LinuxKeyboard::MessageBoxA(HWND, const char* lpText, const char* lpCaption, UINT uType) {
  if (messageBox_)
    messageBox_(lpText != nullptr ? lpText : "", lpCaption != nullptr ? lpCaption : "", uType);
  return 1;  // IDOK
}

void LinuxKeyboard::ReleaseHeldKeys() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (size_t k = 0; k < down_.size(); ++k) {
    if (down_[k]) SendKey(static_cast<XkbKeycode>(k), false);
  }
  pressed_ = {};
  held_ = {};
  RestoreLocks();
  output_->ReleaseAll();
}

}  // namespace platform::linux_backend
