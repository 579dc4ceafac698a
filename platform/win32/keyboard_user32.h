// The keyboard seam on Windows: user32 itself, one call per operation.
#pragma once

#include "platform/keyboard.h"

namespace platform::win32_backend {

// Each override calls the user32 function of the same name; the seam's handles and records are
// converted to the Windows types inside the definitions.
class User32Keyboard final : public KeyboardApi {
 public:
  void keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo) override;
  UINT MapVirtualKeyA(UINT uCode, UINT uMapType) override;
  SHORT VkKeyScanA(char ch) override;
  HKL GetKeyboardLayout(DWORD idThread) override;
  SHORT GetKeyState(int nVirtKey) override;
  BOOL GetKeyboardState(BYTE* lpKeyState) override;
  BOOL SetKeyboardState(BYTE* lpKeyState) override;
  BOOL PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                    UINT wRemoveMsg) override;
  BOOL TranslateMessage(const MSG* lpMsg) override;
  LRESULT DispatchMessageA(const MSG* lpMsg) override;
  // cbSize is ignored: each record is sent as a Windows INPUT.
  UINT SendInput(UINT cInputs, INPUT* pInputs, int cbSize) override;
  // The message box goes through this same interface as the key calls.
  int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType) override;
};

}  // namespace platform::win32_backend
