// The keyboard seam on X11: key events through XTest, the layout from XKB.
// It keeps its own connection to the display, so that its round trips never
// wait behind the window's traffic and the window's events never reach it.
#pragma once

#include <array>
#include <functional>
#include <mutex>
#include <string>

#include "platform/keyboard.h"
#include "platform/linux/keyboard/key_output.h"
#include "platform/linux/keyboard/keymap.h"

namespace platform::linux_backend {

class X11Keyboard final : public KeyboardApi {
 public:
  // Shows a modal box; the application backend supplies it.
  using MessageBox = std::function<void(const char* text, const char* caption, UINT type)>;

  X11Keyboard() = default;
  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;

  // Connects to the display (nullptr: $DISPLAY) and checks for XTest and XKB.
  // On failure returns false with the reason in *error.
  bool Open(const char* displayName, std::string* error);
  void SetMessageBox(MessageBox messageBox) { messageBox_ = std::move(messageBox); }
  // Sends the keys through another output (the Wayland virtual keyboard)
  // instead of XTest; the layout is still the X server's. Set before any key.
  void SetOutput(KeyOutput* output) { output_ = output; }
  // Lets go of every key this program still holds down on the server and puts
  // back Caps Lock and Num Lock; for the end of the process, from any thread.
  void ReleaseHeldKeys();

  void keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo) override;
  UINT MapVirtualKeyA(UINT uCode, UINT uMapType) override;
  SHORT VkKeyScanA(char ch) override;
  SHORT GetKeyState(int nVirtKey) override;
  BOOL GetKeyboardState(BYTE* lpKeyState) override;
  BOOL SetKeyboardState(BYTE* lpKeyState) override;
  BOOL PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                    UINT wRemoveMsg) override;
  BOOL TranslateMessage(const MSG* lpMsg) override;
  LRESULT DispatchMessageA(const MSG* lpMsg) override;
  UINT SendInput(UINT, INPUT*, int) override { return 0; }
  int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType) override;

 private:
  enum Modifier { kShift, kControl, kAlt, kLevel3, kModifierCount };

  // Reads the map again after the server announced a change or the group moved.
  void RefreshKeymap();
  void SendKey(KeyCode keycode, bool press);
  KeyCode ModifierKey(int modifier) const;
  void SetPhysicalModifiers(const std::array<bool, kModifierCount>& wanted);
  void OverrideLocks(BYTE vk, bool extended, KeyCode keycode);
  void RestoreLocks();
  bool AnyCharacterKeyDown() const;
  // The toggle bits (Caps Lock, Num Lock, Scroll Lock) of the server's state.
  std::array<bool, 3> ServerToggles();
  void SyncThreadTable(BYTE* table);

  std::recursive_mutex mutex_;
  _XDisplay* display_ = nullptr;
  int xkbEventType_ = 0;
  bool keymapStale_ = true;
  Keymap keymap_;
  MessageBox messageBox_;
  KeyOutput* output_ = nullptr;

  // Modifiers the caller holds (pressed on the server only when a key needs
  // them), and those pressed on the server.
  std::array<bool, kModifierCount> held_{};
  std::array<bool, kModifierCount> usedWhileHeld_{};
  std::array<bool, kModifierCount> pressed_{};
  std::array<KeyCode, kModifierCount> pressedKey_{};
  // Every key this program has pressed and not yet released.
  std::array<bool, 256> down_{};
  // Caps Lock and Num Lock as they were before a key needed them changed.
  bool locksOverridden_ = false;
  unsigned savedLocks_ = 0;
  unsigned overriddenMask_ = 0;
  // The server's locked modifiers, followed through its state events.
  unsigned lockedMods_ = 0;
  // The server's keys as the last pump saw them, and whether nothing was sent since.
  std::array<char, 32> serverKeys_{};
  bool serverKeysFresh_ = false;
};

}  // namespace platform::linux_backend
