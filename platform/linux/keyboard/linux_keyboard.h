// The keyboard seam on Linux: the layout engine answers what a key or a
// character is, an output of the table presses the keys, and its receiver
// (where it has one) reports keymap, locks and keys held elsewhere. Modifiers the caller holds are
// pressed only when a key needs them, so that Control+Alt around a key with an AltGr character
// types that character, as it does on Windows.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/keyboard.h"
#include "platform/linux/keyboard/key_output.h"
#include "platform/linux/keyboard/key_receiver.h"
#include "platform/linux/keyboard/keymap_ptr.h"
#include "platform/linux/keyboard/layout_engine.h"
#include "platform/linux/keyboard/output_context.h"

namespace platform::linux_backend {

class LinuxKeyboard final : public KeyboardApi {
 public:
  // Shows a modal box; the application backend supplies it.
  using MessageBox = std::function<void(const char* text, const char* caption, UINT type)>;

  // Types by the keymap's layout through the output. receiver may be null (a
  // keyboard of its own); with followKeymap the keymap it reports is followed.
  LinuxKeyboard(std::shared_ptr<KeyOutput> output, std::shared_ptr<KeyReceiver> receiver,
                KeymapPtr keymap, std::uint32_t layout, bool followKeymap = true);
  // Types through an output as its open gave it.
  explicit LinuxKeyboard(OpenedOutput opened);
  LinuxKeyboard(const LinuxKeyboard&) = delete;
  LinuxKeyboard& operator=(const LinuxKeyboard&) = delete;

  void SetMessageBox(MessageBox messageBox) { messageBox_ = std::move(messageBox); }
  // Lets go of every key this program still holds down and puts back Caps
  // Lock and Num Lock; for the end of the process, from any thread.
  void ReleaseHeldKeys();

  void keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo) override;
  UINT MapVirtualKeyA(UINT uCode, UINT uMapType) override;
  SHORT VkKeyScanA(char ch) override;
  // A number of the keymap and layout in use, new with each change.
  HKL GetKeyboardLayout(DWORD idThread) override;
  SHORT GetKeyState(int nVirtKey) override;
  BOOL GetKeyboardState(BYTE* lpKeyState) override;
  BOOL SetKeyboardState(BYTE* lpKeyState) override;
  BOOL PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                    UINT wRemoveMsg) override;
  BOOL TranslateMessage(const MSG* lpMsg) override;
  LRESULT DispatchMessageA(const MSG* lpMsg) override;
  UINT SendInput(UINT cInputs, INPUT* pInputs, int cbSize) override;
  int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType) override;

 private:
  enum Modifier { kShift, kControl, kAlt, kLevel3, kModifierCount };

  void FollowKeymap();
  void SendKey(XkbKeycode keycode, bool press);
  XkbKeycode ModifierKey(int modifier) const;
  void SetPhysicalModifiers(const std::array<bool, kModifierCount>& wanted);
  void OverrideLocks(BYTE vk, bool extended, XkbKeycode keycode);
  void RestoreLocks();
  bool AnyCharacterKeyDown() const;
  // Types one character as a key press and release; false when it cannot.
  bool TypeUnicode(char32_t codePoint);
  std::array<bool, 3> Toggles();
  void SyncThreadTable(BYTE* table);

  std::recursive_mutex mutex_;
  std::shared_ptr<KeyOutput> output_;
  std::shared_ptr<KeyReceiver> receiver_;
  bool followKeymap_ = true;
  LayoutEngine engine_;
  std::uintptr_t layoutNumber_ = 1;  // GetKeyboardLayout's answer
  MessageBox messageBox_;

  // Modifiers the caller holds (pressed only when a key needs them), and
  // those pressed on the output.
  std::array<bool, kModifierCount> held_{};
  std::array<bool, kModifierCount> usedWhileHeld_{};
  std::array<bool, kModifierCount> pressed_{};
  std::array<XkbKeycode, kModifierCount> pressedKey_{};
  // Every key this program has pressed and not yet released.
  std::array<bool, LayoutEngine::kKeyLimit> down_{};
  // Whether the last key event sent was a press: the pump waits after
  // releases only.
  bool lastSentPress_ = false;
  // Caps Lock and Num Lock as they were before a key needed them changed.
  bool locksOverridden_ = false;
  unsigned savedLocks_ = 0;
  unsigned overriddenMask_ = 0;
};

}  // namespace platform::linux_backend
