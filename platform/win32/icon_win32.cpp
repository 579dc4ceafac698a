/*
 * Owns a pair of icon handles and destroys them with itself. LoadProgramIcon loads the program's
 * icon resource at the system's small and large sizes, CopyFrom duplicates another icon's handles,
 * and ApplyTo hands both to a window.
 */
#include "platform/win32/icon_win32.h"

#include "platform/win32/resources/resource_ids.h"
#include "platform/win32/windows_api.h"

namespace platform::win32_backend {
namespace {

HICON LoadSized(int widthMetric, int heightMetric) {
  return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(ZYM_IDI_PROGRAM),
                                       IMAGE_ICON, GetSystemMetrics(widthMetric),
                                       GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

}  // namespace

Win32Icon::~Win32Icon() {
  Release();
}

void Win32Icon::Release() {
  if (small_ != nullptr) DestroyIcon(static_cast<HICON>(small_));
  if (large_ != nullptr) DestroyIcon(static_cast<HICON>(large_));
  // Cleared, so a later Release or the destructor destroys nothing twice.
  small_ = large_ = nullptr;
}

void Win32Icon::LoadProgramIcon(Win32Icon& icon) {
  icon.Release();
  icon.small_ = LoadSized(SM_CXSMICON, SM_CYSMICON);
  // A failed load leaves that handle null, and ApplyTo then sends null for it.
  icon.large_ = LoadSized(SM_CXICON, SM_CYICON);
}

void Win32Icon::CopyFrom(const Win32Icon& other) {
  // Without this check, Release would destroy the images before they are copied.
  if (&other == this) return;
  Release();
  if (other.small_ != nullptr) small_ = CopyIcon(static_cast<HICON>(other.small_));
  if (other.large_ != nullptr) large_ = CopyIcon(static_cast<HICON>(other.large_));
}

void Win32Icon::ApplyTo(void* window) const {
  const auto w = static_cast<HWND>(window);
  SendMessageA(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_));
  SendMessageA(w, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large_));
}

}  // namespace platform::win32_backend
