// The Windows calls that tell where typed keys would go: the foreground
// window, its thread's active window and its process, a process's integrity
// level, the input desktop.
// Under their Windows names and signatures (user32, kernel32, advapi32), in
// the plain types of platform/win_types.h, so that the check above them is
// portable and unit-tested against a table (tests/unit/platform_win32).
#pragma once

#include "platform/win_types.h"

namespace platform::win32_backend {

constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
constexpr DWORD TOKEN_QUERY = 0x0008;
constexpr int TokenIntegrityLevel = 25;
constexpr int UOI_NAME = 2;
constexpr DWORD DESKTOP_READOBJECTS = 0x0001;
constexpr DWORD SECURITY_MANDATORY_MEDIUM_RID = 0x2000;

// TOKEN_MANDATORY_LABEL: the label's SID and its attributes.
struct TOKEN_MANDATORY_LABEL {
  struct {
    PSID Sid = nullptr;
    DWORD Attributes = 0;
  } Label;
};

// Of GUITHREADINFO the one field the check reads; the backend copies it.
struct GUITHREADINFO {
  HWND hwndActive = nullptr;
};

class SessionApi {
 public:
  virtual ~SessionApi() = default;

  virtual HWND GetForegroundWindow() = 0;
  // The window's thread; its process in *lpdwProcessId.
  virtual DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* lpdwProcessId) = 0;
  // False when the thread is gone.
  virtual BOOL GetGUIThreadInfo(DWORD idThread, GUITHREADINFO* pgui) = 0;
  virtual DWORD GetCurrentProcessId() = 0;
  virtual DWORD GetCurrentThreadId() = 0;
  virtual HANDLE GetCurrentProcess() = 0;
  // Null when the process may not be opened.
  virtual HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId) = 0;
  virtual BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, HANDLE* TokenHandle) = 0;
  virtual BOOL GetTokenInformation(HANDLE TokenHandle, int TokenInformationClass,
                                   void* TokenInformation, DWORD TokenInformationLength,
                                   DWORD* ReturnLength) = 0;
  virtual BYTE* GetSidSubAuthorityCount(PSID pSid) = 0;
  virtual DWORD* GetSidSubAuthority(PSID pSid, DWORD nSubAuthority) = 0;
  virtual BOOL CloseHandle(HANDLE hObject) = 0;
  // Null when the input desktop may not be opened (the secure desktop of the
  // lock screen or of an elevation prompt).
  virtual HDESK OpenInputDesktop(DWORD dwFlags, BOOL fInherit, DWORD dwDesiredAccess) = 0;
  virtual HDESK GetThreadDesktop(DWORD dwThreadId) = 0;
  virtual BOOL GetUserObjectInformationA(HANDLE hObj, int nIndex, void* pvInfo, DWORD nLength,
                                         DWORD* lpnLengthNeeded) = 0;
  virtual BOOL CloseDesktop(HDESK hDesktop) = 0;
};

}  // namespace platform::win32_backend
