// The window's menu on Windows: its entries in the system menus of the
// application window (the task-bar button, Alt+Space) and of the main form,
// and the same entries on a right-click into the form.
#include <string>

#include "platform/win32/application_win32.h"
#include "platform/win32/windows_api.h"

namespace platform::win32_backend {
namespace {

// System-menu command ids: below 0xF000, the low four bits left to Windows.
constexpr UINT kMenuSettings = 0x0100;
constexpr UINT kMenuPause = 0x0110;
constexpr UINT kMenuAbout = 0x0120;

std::wstring Wide(const std::string& utf8) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

const wchar_t* PauseText(bool paused) {
  return paused ? L"&Fortsetzen" : L"&Anhalten";
}

void AppendEntries(HMENU menu, bool paused) {
  AppendMenuW(menu, MF_STRING, kMenuSettings, L"&Einstellungen\u2026");
  AppendMenuW(menu, MF_STRING, kMenuPause, PauseText(paused));
  AppendMenuW(menu, MF_STRING, kMenuAbout, L"\u00DC&ber zym-usb\u2026");
}

}  // namespace

void Win32Application::SetWindowMenu(WindowMenu menu) {
  menu_ = std::move(menu);
  AddMenuEntries(window_);
  if (mainForm_ != nullptr) AddMenuEntries(mainForm_->Window());
}

void Win32Application::AddMenuEntries(HWND window) {
  if (window == nullptr || !menu_.settings) return;
  const HMENU system = GetSystemMenu(static_cast<::HWND>(window), FALSE);
  if (system == nullptr) return;
  AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
  AppendEntries(system, menu_.paused && menu_.paused());
}

void Win32Application::OwnUiOpened(bool open) {
  if (typingTarget_ != nullptr) typingTarget_->SetOwnUiOpen(open);
}

void Win32Application::RunMenuCommand(unsigned id) {
  if (id == kMenuSettings && menu_.settings) menu_.settings();
  if (id == kMenuPause && menu_.togglePause) menu_.togglePause();
  if (id == kMenuAbout && menu_.about) menu_.about();
}

bool Win32Application::MenuMessage(unsigned message, WPARAM wParam, LPARAM lParam,
                                   LRESULT& result) {
  if (!menu_.settings) return false;
  switch (message) {
    case WM_INITMENUPOPUP:
      // The pause entry says what choosing it does now.
      ModifyMenuW(reinterpret_cast<HMENU>(wParam), kMenuPause, MF_BYCOMMAND | MF_STRING, kMenuPause,
                  PauseText(menu_.paused && menu_.paused()));
      return false;
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
      OwnUiOpened(message == WM_ENTERMENULOOP);
      return false;
    case WM_SYSCOMMAND: {
      const UINT id = static_cast<UINT>(wParam & 0xFFF0);
      if (id != kMenuSettings && id != kMenuPause && id != kMenuAbout) return false;
      RunMenuCommand(id);
      result = 0;
      return true;
    }
    case WM_CONTEXTMENU: {
      if (mainForm_ == nullptr) return false;
      const auto form = static_cast<::HWND>(mainForm_->Window());
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (lParam == static_cast<LPARAM>(-1)) {  // the menu key, Shift+F10
        RECT r;
        GetWindowRect(form, &r);
        at = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      }
      const HMENU popup = CreatePopupMenu();
      AppendEntries(popup, menu_.paused && menu_.paused());
      OwnUiOpened(true);
      const UINT id = static_cast<UINT>(TrackPopupMenu(
          popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, form, nullptr));
      OwnUiOpened(false);
      DestroyMenu(popup);
      // Once the menu is gone, as a menu's command always comes.
      if (id != 0) RunMenuCommand(id);
      result = 0;
      return true;
    }
    default:
      return false;
  }
}

void Win32Application::ShowAboutBox(const std::string& text) {
  OwnUiOpened(true);
  // A message box copies its text with Ctrl+C.
  MessageBoxW(mainForm_ != nullptr ? static_cast<::HWND>(mainForm_->Window()) : nullptr,
              Wide(text).c_str(), L"\u00DCber zym-usb", MB_ICONINFORMATION | MB_OK);
  OwnUiOpened(false);
}

}  // namespace platform::win32_backend
