#include "app/connect_cable.h"

#include <cstdio>
#include <string>

#include "app/options.h"
#include "device/d2xx_unit.h"
#include "platform/application.h"
#include "platform/windows_1252.h"

namespace ZYMUSB {
using platform::FT_STATUS;

namespace {
constexpr const char* CableDescription = "ZYM / USB";
constexpr const char* CableHintText = "ZYM-Messwert";
constexpr int ExitDriverFailure = 1;
// The chip sends a reading as soon as its carriage return has come, and
// whatever else it holds after 2 ms (1 ms is the USB frame itself); an event
// character that is the first byte in the chip's buffer does not send it,
// which the short timer covers.
constexpr platform::UCHAR LatencyTimerMs = 2;
constexpr platform::UCHAR EventChar = '\r';

// A setting call that met a missing cable: the handle goes, and the caller waits.
bool Lost() {
  if (!D2XXUnit::CableLost) return false;
  D2XXUnit::CloseDevice();
  return true;
}
}  // namespace

bool ConnectCable() {
  D2XXUnit::CableLost = false;
  // A failed open is reported and ends the process inside OpenDevice; this test
  // makes sure that nothing below ever runs on an unopened cable.
  const std::string& serial = ProgramOptions.serial;
  const FT_STATUS opened = serial.empty() ? D2XXUnit::OpenDevice(CableDescription)
                                          : D2XXUnit::OpenDeviceBySerial(serial.c_str());
  if (opened != platform::FT_OK) {
    if (D2XXUnit::CableLost) {
      D2XXUnit::DeviceHandle = nullptr;
      return false;
    }
    platform::App().EndProcess(ExitDriverFailure);
  }

  D2XXUnit::BaudRate = 4800;
  D2XXUnit::DataBits = platform::FT_BITS_8;
  D2XXUnit::StopBits = platform::FT_STOP_BITS_1;
  D2XXUnit::Parity = platform::FT_PARITY_NONE;
  D2XXUnit::FlowControl = platform::FT_FLOW_NONE;
  // Each reports its own failure and does not come back from it.
  D2XXUnit::ApplyBaudRate();
  if (Lost()) return false;
  D2XXUnit::ApplyDataCharacteristics();
  if (Lost()) return false;
  D2XXUnit::ApplyFlowControl();
  if (Lost()) return false;
  // After every setting and before the reader reads: older bytes are never handed on.
  D2XXUnit::PurgeReceive();
  if (Lost()) return false;
  D2XXUnit::ApplyLatencyTimer(LatencyTimerMs);
  D2XXUnit::ApplyEventChar(EventChar);
  return true;
}

std::string CableHint() {
  const platform::CableIdentity identity = D2XXUnit::IdentifyOpenCable();
  std::string hint = CableHintText;
  if (identity.alike > 1 && identity.serial[0] != '\0') hint += std::string(" ") + identity.serial;
  return hint;
}

void SayCableMissing(bool atStart) {
  const auto detail = platform::Driver().LastFailureDetail;
  const std::string cause = detail != nullptr && detail() != nullptr ? detail() : "";
  std::fprintf(stderr, "zym-usb: %s%s; waiting for it (--reconnect)\n",
               atStart ? "no cable at start" : "the cable is gone",
               cause.empty() ? "" : (" (" + platform::Utf8FromWindows1252(cause) + ")").c_str());
  std::fflush(stderr);
}

void SayCableBack() {
  std::fputs("zym-usb: the cable is back; reading again\n", stderr);
  std::fflush(stderr);
}

}  // namespace ZYMUSB
