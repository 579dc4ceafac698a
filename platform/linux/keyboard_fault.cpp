/*
 * Builds the start-up faults shown when no keyboard output can be used, and the notice given when
 * only X11 windows will receive readings. Each fault holds a line for the terminal, a headline, a
 * mend and a pointer that may be empty. The German texts pass through Ansi. TellX11Only turns the
 * notice's line and pointer back into UTF-8 for standard error, then shows the whole text in a
 * box.
 */
#include "platform/linux/keyboard_fault.h"

#include <cstdio>

#include "platform/application.h"
#include "platform/windows_1252.h"

namespace platform::linux_backend {

ZYMUSB::StartupFault KeyboardFault(const KeyboardRequest& request, const std::string& error) {
  std::string mend;
  // The first suggestion opens with "Abhilfe: " and each later one joins with ", oder ", so two
  // requests give "Abhilfe: A, oder B".
  const auto add = [&mend](const char* text) {
    mend += Ansi(mend.empty() ? "Abhilfe: " : ", oder ") + Ansi(text);
  };
  if (!request.layout.empty())
    add("das Tastaturlayout von --layout prüfen (etwa de, us, fr oder de:nodeadkeys) oder "
        "--layout weglassen");
  if (!request.output.empty())
    add("eine andere Ausgabe mit --keyboard wählen (zym-usb --help nennt alle) oder --keyboard "
        "weglassen");
  // Neither --layout nor --keyboard was given, so the automatic choice failed: the user is pointed
  // to a logged-in desktop or to an explicit output.
  if (mend.empty())
    add("zym-usb auf einem Desktop starten, an dem man angemeldet ist, oder eine Ausgabe mit "
        "--keyboard wählen (zym-usb --help nennt alle)");
  // The mend gets its one closing full stop here, after all suggestions; this fault has no
  // pointer.
  return {Ansi(error), Ansi("zym-usb kann nicht starten: es findet keinen Weg zu tippen."),
          mend + '.', ""};
}

namespace {

// What would reach every window there: uinput, which the package's udev rule
// gives the user at the seat (the module is loaded at boot).
constexpr const char* kUinputPointer =
    "To type into every window, give the logged-in user /dev/uinput with the udev rule "
    "installed with zym-usb (README, \"Wayland and the permissions\") and log in again.";
// It has no full stop of its own, so that each caller can go on after it with its own ending.
constexpr const char* kUinputMend =
    "Abhilfe: dem angemeldeten Benutzer /dev/uinput geben, wie es die udev-Regel aus dem Paket "
    "zym-usb tut (README, Abschnitt „Wayland and the permissions“), und neu anmelden";

std::string Tried(const std::string& unreached) {
  return "no keyboard output for native Wayland windows is available (tried " + unreached + ")";
}

}  // namespace

ZYMUSB::StartupFault NoWayInFault(const std::string& unreached, const std::string& error) {
  return {Ansi(Tried(unreached) + ", and x11 (XTest) for XWayland fails: " + error),
          Ansi("zym-usb kann nicht starten: dieser Wayland-Desktop lässt es in kein Fenster "
               "tippen."),
          Ansi(std::string(kUinputMend) +
               "; oder XWayland einschalten: dann tippt zym-usb in X11-Fenster."),
          kUinputPointer};
}

ZYMUSB::StartupFault X11OnlyNotice(const std::string& unreached) {
  return {Ansi(Tried(unreached) +
               ": readings are typed through x11 (XTest), and only X11 (XWayland) windows will "
               "receive them"),
          Ansi("zym-usb tippt nur in X11-Fenster: dieser Wayland-Desktop lässt es nicht in seine "
               "eigenen Fenster tippen."),
          Ansi(std::string(kUinputMend) + ". Mit OK tippt zym-usb in X11-Fenster weiter."),
          kUinputPointer};
}

void TellX11Only(const std::string& unreached) {
  const ZYMUSB::StartupFault notice = X11OnlyNotice(unreached);
  // A terminal reads UTF-8.
  std::fprintf(stderr, "zym-usb: warning: %s\n%s\n", Utf8FromWindows1252(notice.line).c_str(),
               Utf8FromWindows1252(notice.pointer).c_str());
  std::fflush(stderr);
  // The box comes after stderr has been flushed, so the warning is already in the terminal while
  // the box waits.
  platform::App().ShowErrorBox(ZYMUSB::StartupFaultText(notice).c_str());
}

}  // namespace platform::linux_backend
