// What the settings dialog and the window's menu need of the program, for
// the native views behind the application seam. Texts are UTF-8.
#pragma once

#include <functional>
#include <string>

namespace platform {

// The window's menu: right-click into the window, and on Windows its system
// menu too.
struct WindowMenu {
  std::function<void()> settings;     // "Einstellungen…"
  std::function<void()> togglePause;  // "Anhalten" / "Fortsetzen"
  std::function<bool()> paused;       // which of the two the entry says
  std::function<void()> about;        // "Über zym-usb…"
};

struct SettingsValues {
  std::string before;  // key string; "" nothing
  std::string after;   // key string: "~" Enter, "{TAB}" Tab, "" nothing
  bool decimalPoint = false;
  std::string logPath;     // "" off
  bool reconnect = false;  // wait for a missing or pulled cable
  bool startAtLogin = false;
};

enum class Setting { Before, After, DecimalPoint, Log, Reconnect, StartAtLogin };

// The program's side of the dialog; its calls run on the main thread.
class SettingsDialog {
 public:
  virtual ~SettingsDialog() = default;
  virtual SettingsValues Current() = 0;
  // For a setting the command line fixes for this run, the dialog's note
  // beside it (German); "" otherwise.
  virtual std::string CommandLineNote(Setting setting) = 0;
  // What is wrong with a key string, checked as at start; "" when it is fine.
  virtual std::string CheckKeys(const std::string& keys) = 0;
  // OK: saves the values and applies them from the next reading. "" when
  // done; otherwise the reason (German) and *setting the one to mend, and
  // nothing has changed.
  virtual std::string Apply(const SettingsValues& values, Setting* setting) = 0;
  // Where the settings are saved, for the dialog to show.
  virtual std::string SettingsPath() = 0;
};

}  // namespace platform
