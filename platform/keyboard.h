// The keyboard seam: the twelve user32 operations that key injection uses, with
// the arguments and results of their Windows originals. The Windows backend
// forwards to user32, the Linux backend types through one of the outputs of
// its table (platform/linux/keyboard/output_table.cpp), the tests record.
#pragma once

#include "platform/win_types.h"

namespace platform {

class KeyboardApi {
 public:
  virtual ~KeyboardApi() = default;

  // Queues one synthesized key event (flags: KEYEVENTF_EXTENDEDKEY, KEYEVENTF_KEYUP).
  virtual void keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo) = 0;
  // MAPVK_VK_TO_VSC: the key's scan code in the low byte, 0 when there is none.
  virtual UINT MapVirtualKeyA(UINT uCode, UINT uMapType) = 0;
  // Key-scan result of a character under the current layout; -1 (0xFFFF) when no key gives it.
  virtual SHORT VkKeyScanA(char ch) = 0;
  // The thread's input locale (idThread 0: the calling thread's): another
  // value whenever the layout that VkKeyScanA answers from has changed.
  virtual HKL GetKeyboardLayout(DWORD idThread) = 0;
  // Bit 0: toggled, as the calling thread sees it.
  virtual SHORT GetKeyState(int nVirtKey) = 0;
  // The calling thread's 256-byte key-state table.
  virtual BOOL GetKeyboardState(BYTE* lpKeyState) = 0;
  virtual BOOL SetKeyboardState(BYTE* lpKeyState) = 0;
  // Never blocks: nonzero with the next message of the range removed, 0 when none waits.
  virtual BOOL PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                            UINT wRemoveMsg) = 0;
  virtual BOOL TranslateMessage(const MSG* lpMsg) = 0;
  virtual LRESULT DispatchMessageA(const MSG* lpMsg) = 0;
  // Keyboard records only (INPUT_KEYBOARD); with KEYEVENTF_UNICODE a record
  // types the UTF-16 unit in wScan whatever the layout has. Returns how many
  // records went in: 0 when the platform cannot type them at all.
  virtual UINT SendInput(UINT cInputs, INPUT* pInputs, int cbSize) = 0;
  // Modal; returns when the user has closed the box.
  virtual int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType) = 0;
};

// The keyboard in use, set once at start-up (or by a test) before any key is sent.
KeyboardApi& Keyboard();
void SetKeyboard(KeyboardApi* keyboard);

}  // namespace platform
