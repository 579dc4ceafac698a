// The failure report: one text per status, one modal box, then the end of the
// process. It runs on whichever thread made the failing call.
#include "device/d2xx_unit.h"
#include "platform/application.h"
#include "platform/windows_1252.h"

namespace D2XXUnit {

std::atomic<bool> FailureReported{false};

std::string DriverErrorText(const char* prefix, FT_STATUS status) {
  switch (status) {
    case platform::FT_OK:
      return {};
    case platform::FT_INVALID_HANDLE:
      return std::string(prefix) + " - Invalid Handle...";
    case platform::FT_DEVICE_NOT_FOUND:
      return std::string(prefix) + " - Device Not Found....";
    case platform::FT_DEVICE_NOT_OPENED:
      return std::string(prefix) + " - Device Not Opened...";
    case platform::FT_IO_ERROR:
      // Most often a pulled cable; which call saw it does not help the user.
      return " - IO Fehler - USB-Kabel entfernt? -";
    case platform::FT_INSUFFICIENT_RESOURCES:
      return std::string(prefix) + " - Insufficient Resources...";
    case platform::FT_INVALID_PARAMETER:
      return std::string(prefix) + " - Invalid Parameter ...";
    default:
      return {};
  }
}

std::string DriverErrorMend(FT_STATUS status) {
  // What the user can do, for a driver that does not say more itself.
  switch (status) {
    case platform::FT_INVALID_HANDLE:
      return platform::Ansi(
          "Der Treiber kennt das Kabel nicht mehr: das Kabel aus- und wieder einstecken und "
          "zym-usb neu starten.");
    case platform::FT_DEVICE_NOT_FOUND:
      return platform::Ansi(
          "Kein Kabel „ZYM / USB“ gefunden: das Kabel einstecken und zym-usb neu "
          "starten.");
    case platform::FT_DEVICE_NOT_OPENED:
      return platform::Ansi(
          "Das Kabel ist da, lässt sich aber nicht öffnen: ein anderes Programm, das es "
          "benutzt (auch ein zweites zym-usb), beenden und zym-usb neu starten.");
    case platform::FT_IO_ERROR:
      return platform::Ansi(
          "Das Kabel wieder einstecken und zym-usb neu starten (mit --reconnect wartet zym-usb "
          "selbst auf das Kabel).");
    case platform::FT_INSUFFICIENT_RESOURCES:
      return platform::Ansi(
          "Dem Treiber fehlen Ressourcen: andere Programme beenden oder den Rechner neu "
          "starten, dann zym-usb neu starten.");
    case platform::FT_INVALID_PARAMETER:
      return platform::Ansi(
          "Der Treiber lehnt die Einstellung der Leitung ab (4800 Baud, 8N1): einen aktuellen "
          "FTDI-Treiber installieren.");
    default:
      return {};
  }
}

void ReportDriverError(const char* prefix, FT_STATUS status, const char* call) {
  if (status == platform::FT_OK) return;
  FailureReported = true;
  const std::string text = DriverErrorText(prefix, status);
  const auto lastFailure = platform::Driver().LastFailureDetail;
  std::string detail = lastFailure != nullptr && lastFailure() != nullptr ? lastFailure() : "";
  if (detail.empty()) detail = DriverErrorMend(status);
  if (text.empty()) {
    // The box stays empty for a status it has no text for; the line on
    // standard error still says which call failed and how.
    std::string named = std::string(call != nullptr ? call : prefix) + ": status " +
                        std::to_string(static_cast<unsigned long>(status));
    if (!detail.empty()) named += " (" + detail + ")";
    detail = std::move(named);
  }
  platform::ShowErrorBox(text.c_str(), detail.c_str());
  platform::App().EndProcess(1);
}

}  // namespace D2XXUnit
