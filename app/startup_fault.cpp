/*
 * Builds and reports the faults that stop the program at start. The builders fill a StartupFault's
 * four texts, and ReportStartupFault writes the fault to standard error, shows the box and ends
 * the process.
 */
#include "app/startup_fault.h"

#include <cstdio>
#include <cstdlib>

#include "platform/application.h"
#include "platform/windows_1252.h"

namespace ZYMUSB {

std::string HelpCommand = "zym-usb --help";

std::string StartupFaultText(const StartupFault& fault) {
  return fault.what + "\n" + fault.line + "\n" + fault.mend;
}

void ReportStartupFault(const StartupFault& fault, int exitCode) {
  // A terminal reads UTF-8.
  std::fprintf(stderr, "zym-usb: %s\n", platform::Utf8FromWindows1252(fault.line).c_str());
  if (!fault.pointer.empty())
    std::fprintf(stderr, "%s\n", platform::Utf8FromWindows1252(fault.pointer).c_str());
  std::fflush(stderr);
  // The box shows the code-page text as it is; only standard error is converted.
  platform::App().ShowErrorBox(StartupFaultText(fault).c_str());
  platform::App().EndProcess(exitCode);
  std::abort();  // not reached: the compiler does not see through the virtual call
}

StartupFault CommandLineFault(const std::string& error) {
  // The brace order follows the struct: line is the parser's error, and pointer is the HelpCommand
  // hint for standard error.
  return {error,
          platform::Ansi("zym-usb kann nicht starten: die Befehlszeile enthält einen Fehler."),
          platform::Ansi("Den Menüeintrag oder die Verknüpfung berichtigen; ") + HelpCommand +
              platform::Ansi(" nennt alle Optionen."),
          HelpCommand + " lists the options."};
}

StartupFault KeyStringFault(const std::string& problem) {
  // With an empty pointer, standard error gets only the fault's line.
  return {problem, platform::Ansi("zym-usb kann nicht starten: diese Tasten kann es nicht tippen."),
          platform::Ansi("Die Tasten im Menüeintrag oder in der Verknüpfung berichtigen (") +
              HelpCommand +
              platform::Ansi(" zeigt ihre Schreibweise); ein Zeichen braucht eine Taste im "
                             "Tastaturlayout."),
          ""};
}

}  // namespace ZYMUSB
