// zym-usb.exe: reads the command line, sets the Windows backends into the
// seams and runs the program.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/options.h"
#include "app/settings.h"
#include "app/startup_fault.h"
#include "app/window_menu.h"
#include "app/zymusb.h"
#include "platform/log_file.h"
#include "platform/sync.h"
#include "platform/win32/application_win32.h"
#include "platform/win32/command_line_win32.h"
#include "platform/win32/driver_ftd2xx.h"
#include "platform/win32/keyboard_user32.h"
#include "platform/win32/log_file_win32.h"
#include "platform/win32/reading_mutex.h"
#include "platform/win32/settings_store_win32.h"
#include "platform/win32/windows_api.h"

#ifndef ZYM_VERSION
#define ZYM_VERSION "1.0.0"
#endif

namespace {

// A window program has no standard streams of its own. Started from a
// console, it writes its error lines and --help there, unless redirected.
void AttachConsoleStreams() {
  const bool haveErr = GetStdHandle(STD_ERROR_HANDLE) != nullptr &&
                       GetStdHandle(STD_ERROR_HANDLE) != INVALID_HANDLE_VALUE;
  const bool haveOut = GetStdHandle(STD_OUTPUT_HANDLE) != nullptr &&
                       GetStdHandle(STD_OUTPUT_HANDLE) != INVALID_HANDLE_VALUE;
  if (haveErr && haveOut) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::FILE* ignored = nullptr;
  if (!haveErr) (void)freopen_s(&ignored, "CONOUT$", "w", stderr);
  if (!haveOut) (void)freopen_s(&ignored, "CONOUT$", "w", stdout);
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetMainThread();
  AttachConsoleStreams();

  const ZYMUSB::CommandLine commandLine = platform::win32_backend::ParseCommandLine(argc, argv);
  if (const auto exitCode =
          ZYMUSB::AnswerCommandLine(commandLine, platform::win32_backend::UsageText(), ZYM_VERSION))
    return *exitCode;

  static platform::win32_backend::User32Keyboard keyboard;
  static platform::win32_backend::Win32Application application;
  static platform::win32_backend::Win32LogFile log;
  // First, so that every fault of the start shows its box.
  platform::SetApplication(&application);
  ZYMUSB::HelpCommand = "zym-usb.exe --help";
  if (commandLine.action == ZYMUSB::CommandLine::Action::Error)
    ZYMUSB::ReportStartupFault(ZYMUSB::CommandLineFault(commandLine.error), 2);
  platform::SetKeyboard(&keyboard);
  // The machine's defaults, the user's saved settings, the command line on
  // top; their key strings checked with the keyboard layout in use.
  static platform::win32_backend::Win32SettingsStore settings;
  platform::SetSettingsStore(&settings);
  ZYMUSB::LoadSettings(commandLine.options);
  ZYMUSB::About.version = ZYM_VERSION;
  ZYMUSB::About.keyboard = "user32 (keybd_event, SendInput) mit dem Tastaturlayout von Windows";
  ZYMUSB::About.cable = "\"ZYM / USB\" über ftd2xx.dll, nach seiner Beschreibung gesucht";
  // Before the driver is loaded, whose failure would show a box: a key string
  // the user mistyped is told as such (Main checks it again, on every platform).
  if (const std::string problem = ZYMUSB::CheckOptions(ZYMUSB::ProgramOptions); !problem.empty())
    ZYMUSB::ReportStartupFault(ZYMUSB::KeyStringFault(problem), 2);
  platform::SetLog(&log);
  platform::SetDriver(platform::win32_backend::LoadFtd2xx());
  // One reading's keys at a time, whichever zym-usb of this session types them.
  static platform::win32_backend::ReadingMutex readingLock;
  platform::SetTypingLock(&readingLock);

  ZYMUSB::Main();  // ends the process itself
  return 0;
}
