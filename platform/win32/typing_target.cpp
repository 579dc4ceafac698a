#include "platform/win32/typing_target.h"

#include <cctype>
#include <cstring>

#include "platform/application.h"

namespace platform::win32_backend {
namespace {

constexpr DWORD kNameLength = 256;

bool ObjectName(SessionApi& api, HANDLE object, char (&name)[kNameLength]) {
  DWORD needed = 0;
  name[0] = '\0';
  if (!api.GetUserObjectInformationA(object, UOI_NAME, name, kNameLength - 1, &needed))
    return false;
  name[kNameLength - 1] = '\0';
  return true;
}

// Desktop names are told apart without regard to case.
bool SameName(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  }
  return *a == *b;
}

}  // namespace

bool IntegrityLevel(SessionApi& api, HANDLE process, DWORD* level) {
  HANDLE token = nullptr;
  if (!api.OpenProcessToken(process, TOKEN_QUERY, &token)) return false;
  // The label and the SID it points to, which follows it in the buffer.
  alignas(TOKEN_MANDATORY_LABEL) unsigned char buffer[128];
  DWORD length = 0;
  bool read = api.GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &length);
  api.CloseHandle(token);
  if (!read) return false;
  TOKEN_MANDATORY_LABEL label;
  std::memcpy(&label, buffer, sizeof label);
  if (label.Label.Sid == nullptr) return false;
  const BYTE* count = api.GetSidSubAuthorityCount(label.Label.Sid);
  if (count == nullptr || *count == 0) return false;
  const DWORD* rid = api.GetSidSubAuthority(label.Label.Sid, *count - 1u);
  if (rid == nullptr) return false;
  *level = *rid;
  return true;
}

TypingTarget::TypingTarget(SessionApi& api) : api_(api) {
  DWORD level = 0;
  if (IntegrityLevel(api_, api_.GetCurrentProcess(), &level)) ownLevel_ = level;
}

void TypingTarget::SetSessionLocked(bool locked) {
  sessionLocked_ = locked;
  Check();
}

bool TypingTarget::InputDesktopIsOurs() {
  // The secure desktop (the lock screen, an elevation prompt) may not be opened.
  HDESK input = api_.OpenInputDesktop(0, 0, DESKTOP_READOBJECTS);
  if (input == nullptr) return false;
  char inputName[kNameLength];
  const bool named = ObjectName(api_, input, inputName);
  api_.CloseDesktop(input);
  if (!named) return true;  // opened, so one of the user's
  // zym-usb's own desktop need not be called "Default".
  char ownName[kNameLength] = "Default";
  HDESK own = api_.GetThreadDesktop(api_.GetCurrentThreadId());
  if (own == nullptr || !ObjectName(api_, own, ownName)) std::strcpy(ownName, "Default");
  return SameName(inputName, ownName);
}

bool TypingTarget::Settled(HWND foreground, DWORD thread) {
  if (foreground == nullptr) return false;
  // A thread that is gone cannot take it any more: nothing to wait for.
  GUITHREADINFO info;
  if (!api_.GetGUIThreadInfo(thread, &info)) return true;
  return info.hwndActive != nullptr;
}

void TypingTarget::Check() {
  bool ownWindow = false;
  bool elevated = false;
  const HWND foreground = api_.GetForegroundWindow();
  DWORD processId = 0;
  const DWORD thread =
      foreground != nullptr ? api_.GetWindowThreadProcessId(foreground, &processId) : 0;
  // Leaving zym-usb's window, the foreground is first nobody's, then a
  // window whose thread has yet to take the activation: keys sent meanwhile
  // are dropped.
  switchPending_ = (ownWindow_ || switchPending_) && processId != api_.GetCurrentProcessId() &&
                   !Settled(foreground, thread);
  if (foreground != nullptr && !switchPending_) {
    ownWindow = processId == api_.GetCurrentProcessId();
    if (!ownWindow) {
      // One that cannot even be asked is taken for higher: its keys would be lost.
      DWORD level = 0;
      HANDLE process = api_.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, 0, processId);
      const bool known = process != nullptr && IntegrityLevel(api_, process, &level);
      if (process != nullptr) api_.CloseHandle(process);
      elevated = !known || level > ownLevel_;
    }
  }
  ownWindow_ = ownWindow;
  SetHoldCause(HoldCause::SessionLocked, sessionLocked_ || !InputDesktopIsOurs());
  SetHoldCause(HoldCause::OwnWindow, ownWindow || switchPending_ || ownUiOpen_ > 0);
  SetHoldCause(HoldCause::ElevatedWindow, elevated);
}

void TypingTarget::SetOwnUiOpen(bool open) {
  ownUiOpen_ += open ? 1 : -1;
  SetHoldCause(HoldCause::OwnWindow, ownWindow_ || switchPending_ || ownUiOpen_ > 0);
}

}  // namespace platform::win32_backend
