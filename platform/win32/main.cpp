// zym-usb.exe: sets the Windows backends into the seams and runs the program.
#include <cstdio>

#include "app/zymusb.h"
#include "platform/sync.h"
#include "platform/win32/application_win32.h"
#include "platform/win32/driver_ftd2xx.h"
#include "platform/win32/keyboard_user32.h"
#include "platform/win32/windows_api.h"

namespace {

// A window program has no standard error of its own. Started from a console,
// it writes its error lines there, unless standard error is redirected.
void AttachStandardError() {
  const HANDLE current = GetStdHandle(STD_ERROR_HANDLE);
  if (current != nullptr && current != INVALID_HANDLE_VALUE) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::FILE* ignored = nullptr;
  (void)freopen_s(&ignored, "CONOUT$", "w", stderr);
}

}  // namespace

int main() {
  platform::SetMainThread();
  AttachStandardError();

  static platform::win32::User32Keyboard keyboard;
  static platform::win32::Win32Application application;
  platform::SetKeyboard(&keyboard);
  platform::SetApplication(&application);
  platform::SetDriver(platform::win32::LoadFtd2xx());

  ZYMUSB::Main();  // ends the process itself
  return 0;
}
