// The program's entry point on Linux: reads the command line, connects the
// three seams to the chosen keyboard output, Qt and the chosen driver, and
// runs the program.
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/options.h"
#include "app/settings.h"
#include "app/startup_fault.h"
#include "app/window_menu.h"
#include "app/zymusb.h"
#include "platform/application.h"
#include "platform/keyboard.h"
#include "platform/linux/application/qt_application.h"
#include "platform/linux/command_line.h"
#include "platform/linux/driver/driver_choice.h"
#include "platform/linux/keyboard/keyboard_choice.h"
#include "platform/linux/keyboard_fault.h"
#include "platform/linux/log/posix_log_file.h"
#include "platform/linux/session/lock_watch.h"
#include "platform/linux/settings/xdg_settings_store.h"
#include "platform/linux/typing/reading_lock_file.h"
#include "platform/linux/x11/connection_lost.h"
#include "platform/sync.h"

#ifndef ZYM_VERSION
#define ZYM_VERSION "1.0.0"
#endif

int main(int argc, char** argv) {
  const platform::linux_backend::CommandLine commandLine =
      platform::linux_backend::ParseCommandLine(argc, argv);
  if (const auto exitCode = ZYMUSB::AnswerCommandLine(
          commandLine.common, platform::linux_backend::UsageText(), ZYM_VERSION))
    return *exitCode;

  platform::SetMainThread();
  // Built once and never destroyed: the process ends through EndProcess. Set
  // first, so that every fault of the start shows its box.
  static platform::linux_backend::QtApplication application(argc, argv);
  platform::SetApplication(&application);
  if (commandLine.common.action == ZYMUSB::CommandLine::Action::Error)
    ZYMUSB::ReportStartupFault(ZYMUSB::CommandLineFault(commandLine.common.error), 2);

  static platform::linux_backend::PosixLogFile log;
  platform::SetLog(&log);

  const platform::linux_backend::KeyboardRequest request{commandLine.keyboard, commandLine.layout,
                                                         commandLine.variant};
  std::string error;
  std::string unreached;  // no output for native Wayland windows: those tried
  static platform::linux_backend::LinuxKeyboard* const keyboard =
      platform::linux_backend::ChooseKeyboard(request, &error, &unreached).release();
  if (keyboard == nullptr)
    ZYMUSB::ReportStartupFault(unreached.empty()
                                   ? platform::linux_backend::KeyboardFault(request, error)
                                   : platform::linux_backend::NoWayInFault(unreached, error),
                               1);
  if (!unreached.empty()) platform::linux_backend::TellX11Only(unreached);
  platform::linux_backend::InstallX11ConnectionLostHandler();
  keyboard->SetMessageBox([](const char* text, const char* caption, platform::UINT type) {
    application.ShowMessageBox(text, caption, type);
  });
  // Whatever ends the process, no key is left held down on the output.
  application.AddExitHook([] { keyboard->ReleaseHeldKeys(); });
  platform::SetKeyboard(keyboard);

  // The saved settings under the command line, their key strings checked
  // with the keyboard now in use.
  static platform::linux_backend::XdgSettingsStore settings =
      platform::linux_backend::XdgSettingsStore::ForThisUser();
  platform::SetSettingsStore(&settings);
  ZYMUSB::LoadSettings(commandLine.common.options);
  ZYMUSB::About.version = ZYM_VERSION;
  ZYMUSB::About.keyboard = platform::linux_backend::ChosenKeyboardLine();
  ZYMUSB::About.cable = commandLine.devicePath.empty()
                            ? "\"ZYM / USB\", nach seiner Beschreibung gesucht"
                            : commandLine.devicePath;

  // Before the driver is chosen, whose failure would show a box: a key string
  // the user mistyped is told as such (Main checks it again, on every platform).
  if (const std::string problem = ZYMUSB::CheckOptions(ZYMUSB::ProgramOptions); !problem.empty())
    ZYMUSB::ReportStartupFault(ZYMUSB::KeyStringFault(problem), 2);
  const platform::linux_backend::DriverProblem driverProblem =
      platform::linux_backend::ChooseDriver(
          commandLine.devicePath.empty() ? nullptr : commandLine.devicePath.c_str());
  if (!driverProblem.text.empty()) {
    application.Initialize();
    platform::ShowErrorBox(driverProblem.text.c_str(), driverProblem.mend.c_str());
    application.EndProcess(1);
  }

  // Readings wait while the screen is locked, where the system says so.
  static std::unique_ptr<platform::linux_backend::LockWatch> lockWatch =
      platform::linux_backend::LockWatch::Start();
  if (lockWatch != nullptr) {
    application.WatchReadable(lockWatch->Fd(), [] {
      if (!lockWatch->Dispatch()) application.StopWatching(lockWatch->Fd());
    });
  }

  // One reading's keys at a time, whichever zym-usb of this user types them.
  static platform::linux_backend::ReadingLockFile readingLock;
  platform::SetTypingLock(&readingLock);

  ZYMUSB::Main();
  application.EndProcess(0);
}
