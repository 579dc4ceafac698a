// A fault that stops the program before its window opens: a mistake on the
// command line, a key string that cannot be typed, a keyboard output that is
// not there. A user who started zym-usb from a menu entry or a shortcut never
// sees standard error, so each is shown in the "Fehler" box as well.
#pragma once

#include <string>

namespace ZYMUSB {

struct StartupFault {
  std::string line;     // what is wrong, one line: standard error and the box's middle line
  std::string what;     // the box's first line (German)
  std::string mend;     // the box's last line (German): how to mend it
  std::string pointer;  // a second line on standard error, or empty
};
// Every text in the program's code page.

// How to ask for the options on this platform ("zym-usb --help"); each
// platform's main() may set its own before anything is reported.
extern std::string HelpCommand;

// The box's text: what, line and mend, each on a line of its own.
std::string StartupFaultText(const StartupFault& fault);

// "zym-usb: LINE" and the pointer on standard error, then the box, then the
// end of the process with the exit code.
[[noreturn]] void ReportStartupFault(const StartupFault& fault, int exitCode);

// A mistake on the command line (exit code 2): the parser's line and a pointer
// to HelpCommand, not the whole usage, which would scroll the line away.
StartupFault CommandLineFault(const std::string& error);

// A key string that SendKeys would refuse (exit code 2): CheckOptions' line.
StartupFault KeyStringFault(const std::string& problem);

}  // namespace ZYMUSB
