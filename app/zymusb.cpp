#include "app/zymusb.h"

#include "app/zym_usb.h"
#include "device/d2xx_unit.h"
#include "platform/application.h"

namespace ZYMUSB {
namespace {
constexpr const char* ApplicationTitle = "ZYM --> USB";
constexpr const char* CableDescription = "ZYM / USB";
constexpr int ExitNormal = 0;
constexpr int ExitDriverFailure = 1;
}  // namespace

void Main() {
  platform::Application& app = platform::App();
  app.Initialize();
  // Before the open, so that the task-bar button is named whatever the open does.
  app.SetTitle(ApplicationTitle);

  // A failed open is reported and ends the process inside OpenDevice; this test
  // makes sure that nothing below ever runs on an unopened cable.
  if (D2XXUnit::OpenDevice(CableDescription) != platform::FT_OK) app.EndProcess(ExitDriverFailure);

  D2XXUnit::BaudRate = 4800;
  D2XXUnit::DataBits = platform::FT_BITS_8;
  D2XXUnit::StopBits = platform::FT_STOP_BITS_1;
  D2XXUnit::Parity = platform::FT_PARITY_NONE;
  D2XXUnit::FlowControl = platform::FT_FLOW_NONE;
  // Each reports its own failure and does not come back from it.
  D2XXUnit::ApplyBaudRate();
  D2XXUnit::ApplyDataCharacteristics();
  D2XXUnit::ApplyFlowControl();
  // After every setting and before the reader exists: older bytes are never handed on.
  D2XXUnit::PurgeReceive();

  app.CreateForm(ZYM_USB::Form1Description, ZYM_USB::CreateForm1);
  app.Run();
  // The window is closed. End at once, whatever the reader thread is doing; a
  // driver failure whose box is still open keeps its exit code.
  app.EndProcess(D2XXUnit::FailureReported ? ExitDriverFailure : ExitNormal);
}

}  // namespace ZYMUSB
