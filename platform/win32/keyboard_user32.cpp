/*
 * Forwards each call of the keyboard seam to the user32 function of the same name. Where a call
 * takes a message or input record, the seam's record is converted to the Windows one, and a
 * received message is converted back.
 */
#include "platform/win32/keyboard_user32.h"

#include "platform/win32/windows_api.h"

namespace platform::win32_backend {
namespace {

// The seam's message record has the fields of the Windows one; copy between them.
::MSG ToWindows(const platform::MSG& m) {
  ::MSG w{};
  // Only these fields cross over; every other field of the Windows record stays zero.
  w.hwnd = static_cast<::HWND>(m.hwnd);
  w.message = m.message;
  w.wParam = m.wParam;
  w.lParam = m.lParam;
  w.time = m.time;
  w.pt.x = m.pt.x;
  w.pt.y = m.pt.y;
  return w;
}

platform::MSG FromWindows(const ::MSG& w) {
  platform::MSG m;
  m.hwnd = w.hwnd;
  m.message = w.message;
  m.wParam = w.wParam;
  m.lParam = w.lParam;
  m.time = w.time;
  m.pt.x = w.pt.x;
  m.pt.y = w.pt.y;
  return m;
}

}  // namespace

void User32Keyboard::keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo) {
  ::keybd_event(bVk, bScan, dwFlags, dwExtraInfo);
}

UINT User32Keyboard::MapVirtualKeyA(UINT uCode, UINT uMapType) {
  return ::MapVirtualKeyA(uCode, uMapType);
}

SHORT User32Keyboard::VkKeyScanA(char ch) {
  return ::VkKeyScanA(ch);
}

HKL User32Keyboard::GetKeyboardLayout(DWORD idThread) {
  return ::GetKeyboardLayout(idThread);
}

SHORT User32Keyboard::GetKeyState(int nVirtKey) {
  return ::GetKeyState(nVirtKey);
}

BOOL User32Keyboard::GetKeyboardState(BYTE* lpKeyState) {
  return ::GetKeyboardState(lpKeyState);
}

BOOL User32Keyboard::SetKeyboardState(BYTE* lpKeyState) {
  return ::SetKeyboardState(lpKeyState);
}

BOOL User32Keyboard::PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                                  UINT wRemoveMsg) {
  ::MSG w{};
  const BOOL got =
      ::PeekMessageA(&w, static_cast<::HWND>(hWnd), wMsgFilterMin, wMsgFilterMax, wRemoveMsg);
  // When no message is there, the caller's record is left as it was.
  if (got) *lpMsg = FromWindows(w);
  return got;
}

BOOL User32Keyboard::TranslateMessage(const MSG* lpMsg) {
  const ::MSG w = ToWindows(*lpMsg);
  return ::TranslateMessage(&w);
}

LRESULT User32Keyboard::DispatchMessageA(const MSG* lpMsg) {
  const ::MSG w = ToWindows(*lpMsg);
  return ::DispatchMessageA(&w);
}

// The seam's records hold only the keyboard member of the Windows union.
UINT User32Keyboard::SendInput(UINT cInputs, INPUT* pInputs, int) {
  // Records are sent one at a time, so the count is how many user32 accepted: three records of
  // which the second is refused give 2.
  UINT sent = 0;
  for (UINT i = 0; i < cInputs; ++i) {
    ::INPUT w{};
    w.type = pInputs[i].type;
    w.ki.wVk = pInputs[i].ki.wVk;
    w.ki.wScan = pInputs[i].ki.wScan;
    w.ki.dwFlags = pInputs[i].ki.dwFlags;
    w.ki.time = pInputs[i].ki.time;
    w.ki.dwExtraInfo = pInputs[i].ki.dwExtraInfo;
    // sizeof(w) is the Windows record's size; the caller's cbSize is ignored.
    sent += ::SendInput(1, &w, sizeof(w));
  }
  return sent;
}

int User32Keyboard::MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType) {
  return ::MessageBoxA(static_cast<::HWND>(hWnd), lpText, lpCaption, uType);
}

}  // namespace platform::win32_backend
