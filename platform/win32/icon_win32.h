// A window icon on Windows: the small (title bar) and large (Alt+Tab) images.
#pragma once

#include "platform/application.h"

namespace platform::win32_backend {

class Win32Icon final : public Icon {
 public:
  Win32Icon() = default;
  Win32Icon(void* small, void* large) : small_(small), large_(large) {}
  Win32Icon(const Win32Icon&) = delete;
  Win32Icon& operator=(const Win32Icon&) = delete;
  ~Win32Icon() override;

  // The program file's own icon resource.
  static void LoadProgramIcon(Win32Icon& icon);
  // A copy of other's images, replacing this one's.
  void CopyFrom(const Win32Icon& other);
  // Gives a window both images (WM_SETICON).
  void ApplyTo(void* window) const;

  void* Large() const { return large_; }  // HICON, for the window class

 private:
  void Release();
  void* small_ = nullptr;
  void* large_ = nullptr;
};

}  // namespace platform::win32_backend
