// The main form on Windows: a sizeable top-level window owned by the
// application window, with its one panel and a tooltip for its hint.
#pragma once

#include <functional>
#include <memory>

#include "platform/application.h"
#include "platform/win32/icon_win32.h"
#include "platform/win32/panel_win32.h"

namespace platform::win32_backend {

class Win32Form final : public Form {
 public:
  // Creates the window hidden; owner is the application window.
  Win32Form(const FormDescription& description, HWND owner);
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  Panel& Panel1() override { return *panel_; }
  const Icon& FormIcon() const override { return icon_; }

  HWND Window() const { return window_; }
  // Shows the form; the first time it is placed where its description says.
  void Show();

  // Handles a message of the form's window; false: the default handling applies.
  bool Handle(unsigned message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Sees each message first (the window's menu); true: handled.
  using MessageHook = std::function<bool(unsigned, WPARAM, LPARAM, LRESULT&)>;
  void SetMessageHook(MessageHook hook) { hook_ = std::move(hook); }

 private:
  int Scale(int designPixels) const;
  void AddHint(HWND tool, const char* text);

  FormDescription description_;
  int pixelsPerInch_ = 96;
  HWND owner_ = nullptr;
  HWND window_ = nullptr;
  HWND tooltip_ = nullptr;
  bool shown_ = false;
  Win32Icon icon_;
  std::unique_ptr<Win32Panel> panel_;
  MessageHook hook_;
};

// Pixels per inch of the screen (the system's DPI).
int ScreenPixelsPerInch();

}  // namespace platform::win32_backend
