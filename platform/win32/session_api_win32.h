// The session seam on Windows: user32, kernel32 and advapi32 themselves.
#pragma once

#include "platform/win32/session_api.h"

namespace platform::win32_backend {

// The production SessionApi: each override calls the real user32, kernel32 or advapi32 function of
// the same name, so the code that decides where typed keys would go runs unchanged against Windows
// itself. The class holds no state, so one instance can serve every check.
class Win32SessionApi final : public SessionApi {
 public:
  HWND GetForegroundWindow() override;
  DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId) override;
  // Reports only hwndActive from the thread's GUI state and returns Windows' own success value.
  BOOL GetGUIThreadInfo(DWORD idThread, GUITHREADINFO* pgui) override;
  DWORD GetCurrentProcessId() override;
  DWORD GetCurrentThreadId() override;
  HANDLE GetCurrentProcess() override;
  HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) override;
  BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, HANDLE* TokenHandle) override;
  BOOL GetTokenInformation(HANDLE TokenHandle, int TokenInformationClass, void* TokenInformation,
                           DWORD TokenInformationLength, DWORD* ReturnLength) override;
  BYTE* GetSidSubAuthorityCount(PSID pSid) override;
  DWORD* GetSidSubAuthority(PSID pSid, DWORD nSubAuthority) override;
  BOOL CloseHandle(HANDLE hObject) override;
  HDESK OpenInputDesktop(DWORD dwFlags, BOOL fInherit, DWORD dwDesiredAccess) override;
  HDESK GetThreadDesktop(DWORD dwThreadId) override;
  BOOL GetUserObjectInformationA(HANDLE hObj, int nIndex, void* pvInfo, DWORD nLength,
                                 DWORD* lpnLengthNeeded) override;
  BOOL CloseDesktop(HDESK hDesktop) override;
};

}  // namespace platform::win32_backend
