#include "app/zymusb.h"

#include <string>

#include "app/connect_cable.h"
#include "app/options.h"
#include "app/reading_hold.h"
#include "app/reading_log.h"
#include "app/settings.h"
#include "app/startup_fault.h"
#include "app/window_menu.h"
#include "app/zym_usb.h"
#include "device/d2xx_unit.h"
#include "platform/application.h"

namespace ZYMUSB {
namespace {
constexpr int ExitNormal = 0;
constexpr int ExitDriverFailure = 1;
constexpr int ExitBadOption = 2;
// The main window's description and its tooltip, for the whole run: the
// window may keep them.
std::string formHint;
platform::FormDescription form;
}  // namespace

void Main() {
  platform::Application& app = platform::App();
  // Key strings the user wrote are checked once, before anything is shown:
  // a mistake in them must not open a box at every reading.
  if (const std::string problem = CheckOptions(ProgramOptions); !problem.empty())
    ReportStartupFault(KeyStringFault(problem), ExitBadOption);

  app.Initialize();
  // Before the open, so that the task-bar button is named whatever the open does.
  ShowTitle(ApplicationTitle);
  // A log the command line names must open; a saved one that cannot is
  // shown, and the program goes on without it.
  if ((CommandLineOptions() & OptionLog) != 0)
    OpenReadingLog(ProgramOptions.logPath);
  else
    OpenSavedReadingLog(ProgramOptions.logPath);

  D2XXUnit::WaitForCable = ProgramOptions.reconnect;
  // Without --reconnect a missing cable is reported and ends the process here.
  CableMissing = !ConnectCable();
  if (CableMissing) {
    SayCableMissing(true);
    ShowTitle(CableMissingTitle);
  }
  // Before the window exists, whose focus is one of the causes.
  WatchHoldCauses();

  InstallWindowMenu();
  // The tooltip names the cable while several like it are plugged in.
  formHint = CableHint();
  form = Form1Description;
  form.hint = formHint.c_str();
  app.CreateForm(form, CreateForm1);
  app.Run();
  // The window is closed. End at once, whatever the reader thread is doing; a
  // driver failure whose box is still open keeps its exit code.
  app.EndProcess(D2XXUnit::FailureReported ? ExitDriverFailure : ExitNormal);
}

}  // namespace ZYMUSB
