/*
 * Forwards each SessionApi call to the Windows function of the same name. Out parameters go
 * through a local of the real Windows type and are copied out afterwards, so the plain types of
 * the seam need not match the Windows declarations. Every out pointer is written unconditionally,
 * so callers must pass non-null pointers.
 */
#include "platform/win32/session_api_win32.h"

#include "platform/win32/windows_api.h"

namespace platform::win32_backend {

HWND Win32SessionApi::GetForegroundWindow() {
  return ::GetForegroundWindow();
}

DWORD Win32SessionApi::GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId) {
  ::DWORD id = 0;
  // The process id is copied out whatever the call returns; the local starts at zero.
  const ::DWORD thread = ::GetWindowThreadProcessId(static_cast<::HWND>(hWnd), &id);
  *lpdwProcessId = id;
  return thread;
}

BOOL Win32SessionApi::GetGUIThreadInfo(DWORD idThread, GUITHREADINFO* pgui) {
  ::GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const BOOL read = ::GetGUIThreadInfo(idThread, &info);
  pgui->hwndActive = info.hwndActive;
  return read;
}

DWORD Win32SessionApi::GetCurrentProcessId() {
  return ::GetCurrentProcessId();
}

DWORD Win32SessionApi::GetCurrentThreadId() {
  return ::GetCurrentThreadId();
}

HANDLE Win32SessionApi::GetCurrentProcess() {
  return ::GetCurrentProcess();
}

HANDLE Win32SessionApi::OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) {
  return ::OpenProcess(dwDesiredAccess, bInheritHandle, dwProcessId);
}

BOOL Win32SessionApi::OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess,
                                       HANDLE* TokenHandle) {
  ::HANDLE token = nullptr;
  const BOOL opened = ::OpenProcessToken(ProcessHandle, DesiredAccess, &token);
  *TokenHandle = token;
  return opened;
}

BOOL Win32SessionApi::GetTokenInformation(HANDLE TokenHandle, int TokenInformationClass,
                                          void* TokenInformation, DWORD TokenInformationLength,
                                          DWORD* ReturnLength) {
  ::DWORD length = 0;
  // The seam takes the information class as an int; it is cast here to TOKEN_INFORMATION_CLASS,
  // and TokenIntegrityLevel's value 25 is passed through unchanged.
  const BOOL read = ::GetTokenInformation(
      TokenHandle, static_cast<::TOKEN_INFORMATION_CLASS>(TokenInformationClass), TokenInformation,
      TokenInformationLength, &length);
  *ReturnLength = length;
  return read;
}

BYTE* Win32SessionApi::GetSidSubAuthorityCount(PSID pSid) {
  return ::GetSidSubAuthorityCount(pSid);
}

DWORD* Win32SessionApi::GetSidSubAuthority(PSID pSid, DWORD nSubAuthority) {
  // Windows returns PDWORD here; the cast only restates it as the seam's DWORD pointer.
  return reinterpret_cast<DWORD*>(::GetSidSubAuthority(pSid, nSubAuthority));
}

BOOL Win32SessionApi::CloseHandle(HANDLE hObject) {
  return ::CloseHandle(hObject);
}

HDESK Win32SessionApi::OpenInputDesktop(DWORD dwFlags, BOOL fInherit, DWORD dwDesiredAccess) {
  return ::OpenInputDesktop(dwFlags, fInherit, dwDesiredAccess);
}

HDESK Win32SessionApi::GetThreadDesktop(DWORD dwThreadId) {
  return ::GetThreadDesktop(dwThreadId);
}

BOOL Win32SessionApi::GetUserObjectInformationA(HANDLE hObj, int nIndex, void* pvInfo,
                                                DWORD nLength, DWORD* lpnLengthNeeded) {
  ::DWORD needed = 0;
  const BOOL read = ::GetUserObjectInformationA(hObj, nIndex, pvInfo, nLength, &needed);
  *lpnLengthNeeded = needed;
  return read;
}

BOOL Win32SessionApi::CloseDesktop(HDESK hDesktop) {
  // The seam's HDESK is a plain type, so it is cast to the Windows handle type before the call.
  return ::CloseDesktop(static_cast<::HDESK>(hDesktop));
}

}  // namespace platform::win32_backend
