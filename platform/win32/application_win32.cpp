#include "platform/win32/application_win32.h"

#include <cstdio>

#include "platform/sync.h"
#include "platform/win32/windows_api.h"
// windows.h first: commctrl.h builds on it.
#include <commctrl.h>
#include <wtsapi32.h>

namespace platform::win32_backend {
namespace {

constexpr char kApplicationClass[] = "ZymUsbApplication";
// Posted to the application window: pending synchronous calls wait.
constexpr UINT kRunSyncCalls = WM_APP + 1;
// Posted to itself when the application window is activated: hands on to the form.
constexpr UINT kActivateForm = WM_APP + 2;
// Posted to itself when zym-usb's activation changed: once the change is
// complete, the foreground window is looked at again.
constexpr UINT kCheckTypingTarget = WM_APP + 3;
// The timer that looks again at a pending switch of the foreground, and how
// often. Windows tells its end (the foreground and focus events of the new
// foreground's thread); Wine 8 tells nothing once zym-usb's own window has
// let go, so the foreground is looked at again until the switch is complete,
// however long that takes. The interval only bounds the wait after it.
constexpr UINT_PTR kPendingSwitchTimer = 1;
constexpr UINT kPendingSwitchInterval = 100;  // ms

Win32Application* application = nullptr;

LRESULT CALLBACK ApplicationProc(::HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (application != nullptr && application->Handle(message, wParam, lParam, result)) return result;
  return DefWindowProcA(window, message, wParam, lParam);
}

// The foreground window changed, or the input desktop (the lock screen, an
// elevation prompt): called on the main thread from its message loop.
void CALLBACK OnWinEvent(HWINEVENTHOOK, ::DWORD, ::HWND, LONG, LONG, ::DWORD, ::DWORD) {
  if (application != nullptr) application->CheckTypingTarget();
}

// The keyboard focus moved somewhere: the event that completes a switch of
// the foreground on Windows.
void CALLBACK OnFocusEvent(HWINEVENTHOOK, ::DWORD, ::HWND, LONG, LONG, ::DWORD, ::DWORD) {
  if (application != nullptr) application->CheckPendingSwitch();
}

}  // namespace

void Win32Application::Initialize() {
  if (window_ != nullptr) return;
  application = this;

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  Win32Icon::LoadProgramIcon(icon_);
  WNDCLASSA wc{};
  wc.lpfnWndProc = ApplicationProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hIcon = static_cast<HICON>(icon_.Large());
  wc.lpszClassName = kApplicationClass;
  RegisterClassA(&wc);

  // Zero-sized, at the centre of the screen: visible to the task bar, not on screen.
  window_ = CreateWindowExA(0, kApplicationClass, "",
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0,
                            0, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  icon_.ApplyTo(window_);

  // Where the keys of a reading would go: the causes of the hold.
  typingTarget_ = std::make_unique<TypingTarget>(sessionApi_);
  WTSRegisterSessionNotification(static_cast<::HWND>(window_), NOTIFY_FOR_THIS_SESSION);
  SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, OnWinEvent, 0, 0,
                  WINEVENT_OUTOFCONTEXT);
  SetWinEventHook(EVENT_SYSTEM_DESKTOPSWITCH, EVENT_SYSTEM_DESKTOPSWITCH, nullptr, OnWinEvent, 0, 0,
                  WINEVENT_OUTOFCONTEXT);
  SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, OnFocusEvent, 0, 0,
                  WINEVENT_OUTOFCONTEXT);
  CheckTypingTarget();
}

void Win32Application::CheckTypingTarget() {
  if (typingTarget_ == nullptr) return;
  typingTarget_->Check();
  FollowPendingSwitch();
}

void Win32Application::CheckPendingSwitch() {
  if (typingTarget_ != nullptr && typingTarget_->SwitchPending()) CheckTypingTarget();
}

void Win32Application::FollowPendingSwitch() {
  const auto window = static_cast<::HWND>(window_);
  if (typingTarget_->SwitchPending()) {
    SetTimer(window, kPendingSwitchTimer, kPendingSwitchInterval, nullptr);
  } else {
    KillTimer(window, kPendingSwitchTimer);
  }
}

void Win32Application::SetTitle(const char* title) {
  SetWindowTextA(static_cast<::HWND>(window_), title);
}

void Win32Application::SetIcon(const Icon& icon) {
  icon_.CopyFrom(static_cast<const Win32Icon&>(icon));
  icon_.ApplyTo(window_);
}

Form& Win32Application::CreateForm(const FormDescription& description,
                                   const std::function<void(Form&)>& onCreate) {
  mainForm_ = std::make_unique<Win32Form>(description, window_);
  mainForm_->SetMessageHook(
      [this](unsigned message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        return MenuMessage(message, wParam, lParam, result);
      });
  AddMenuEntries(mainForm_->Window());
  onCreate(*mainForm_);
  return *mainForm_;
}

void Win32Application::Run() {
  ShowWindow(static_cast<::HWND>(window_), SW_SHOWNA);
  if (mainForm_ != nullptr) mainForm_->Show();
  // The loop ends as soon as the main form is gone. Its WM_QUIT alone would
  // wait behind the reader thread's wake-ups while readings keep arriving.
  const auto form = mainForm_ != nullptr ? static_cast<::HWND>(mainForm_->Window()) : nullptr;
  ::MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
    if (form != nullptr && !IsWindow(form)) break;
  }
}

void Win32Application::EndProcess(int exitCode) {
  std::fflush(nullptr);
  // TerminateProcess, not ExitProcess: the reader thread may be stopped inside
  // the driver or the C runtime holding a lock that the DLLs' detach
  // notifications of ExitProcess would then wait for.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
  ExitProcess(static_cast<UINT>(exitCode));
}

void Win32Application::ShowErrorBox(const char* text) {
  // No owner window: the box runs its own modal loop on the calling thread,
  // which may be the reader thread while the main thread goes on.
  MessageBoxA(nullptr, text, "Fehler", MB_ICONERROR | MB_OK);
}

void Win32Application::WakeMainThread() {
  PostMessageA(static_cast<::HWND>(window_), kRunSyncCalls, 0, 0);
}

bool Win32Application::Handle(unsigned message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const auto form = mainForm_ != nullptr ? static_cast<::HWND>(mainForm_->Window()) : nullptr;
  if (message != WM_CONTEXTMENU && MenuMessage(message, wParam, lParam, result)) return true;
  switch (message) {
    case kRunSyncCalls:
      RunPendingSyncCalls();
      result = 0;
      return true;
    case WM_WTSSESSION_CHANGE:
      if (typingTarget_ != nullptr &&
          (wParam == WTS_SESSION_LOCK || wParam == WTS_SESSION_UNLOCK)) {
        typingTarget_->SetSessionLocked(wParam == WTS_SESSION_LOCK);
        FollowPendingSwitch();
      }
      result = 0;
      return true;
    case WM_ACTIVATEAPP:
      // Where the foreground hook is not told (some window managers under Wine).
      PostMessageA(static_cast<::HWND>(window_), kCheckTypingTarget, 0, 0);
      return false;
    case kCheckTypingTarget:
      CheckTypingTarget();
      result = 0;
      return true;
    case WM_TIMER:
      if (wParam != kPendingSwitchTimer) return false;
      CheckPendingSwitch();
      result = 0;
      return true;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE)
        PostMessageA(static_cast<::HWND>(window_), kActivateForm, 0, 0);
      return false;
    case kActivateForm:
      if (form != nullptr && IsWindowVisible(form) && !IsIconic(static_cast<::HWND>(window_)))
        SetActiveWindow(form);
      result = 0;
      return true;
    case WM_SYSCOMMAND:
      // Close from the task-bar button closes the main form, as its own button does.
      if ((wParam & 0xFFF0) == SC_CLOSE && form != nullptr) {
        PostMessageA(form, WM_CLOSE, 0, 0);
        result = 0;
        return true;
      }
      // The form goes with the task-bar button, hidden by hand: not every
      // window manager hides owned windows with their owner.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && form != nullptr && IsWindowVisible(form)) {
        formHiddenWhileMinimized_ = true;
        ShowWindow(form, SW_HIDE);
      }
      return false;
    case WM_SIZE:
      if (wParam == SIZE_RESTORED && formHiddenWhileMinimized_ && form != nullptr) {
        formHiddenWhileMinimized_ = false;
        ShowWindow(form, SW_SHOW);
        PostMessageA(static_cast<::HWND>(window_), kActivateForm, 0, 0);
      }
      return false;
    case WM_CLOSE:
      if (form != nullptr) PostMessageA(form, WM_CLOSE, 0, 0);
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace platform::win32_backend
