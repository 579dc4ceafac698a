// The application seam on Windows: a hidden application window that owns the
// task-bar button and its title, the main form owned by it, MessageBoxA.
#pragma once

#include <memory>

#include "platform/application.h"
#include "platform/win32/form_win32.h"
#include "platform/win32/icon_win32.h"
#include "platform/win32/session_api_win32.h"
#include "platform/win32/typing_target.h"

namespace platform::win32_backend {

class Win32Application final : public Application {
 public:
  void Initialize() override;
  void SetTitle(const char* title) override;
  void SetIcon(const Icon& icon) override;
  Form& CreateForm(const FormDescription& description,
                   const std::function<void(Form&)>& onCreate) override;
  void Run() override;
  [[noreturn]] void EndProcess(int exitCode) override;
  void ShowErrorBox(const char* text) override;
  void WakeMainThread() override;
  void CheckTypingTarget() override;
  void SetWindowMenu(WindowMenu menu) override;
  void ShowSettingsDialog(SettingsDialog& dialog) override;
  void ShowAboutBox(const std::string& text) override;
  // Looks again only while a switch away from zym-usb's window is pending.
  void CheckPendingSwitch();

  // Handles a message of the application window; false: the default handling applies.
  bool Handle(unsigned message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  // Arms or ends the re-check of a pending switch.
  void FollowPendingSwitch();
  // The menu's entries in a window's system menu, and their commands from
  // it or from the menu of a right-click; true: one of them.
  void AddMenuEntries(HWND window);
  bool MenuMessage(unsigned message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void RunMenuCommand(unsigned id);
  void OwnUiOpened(bool open);

  HWND window_ = nullptr;
  Win32Icon icon_;
  std::unique_ptr<Win32Form> mainForm_;
  bool formHiddenWhileMinimized_ = false;
  Win32SessionApi sessionApi_;
  std::unique_ptr<TypingTarget> typingTarget_;
  WindowMenu menu_;
};

}  // namespace platform::win32_backend
