/*
 * Wires the window menu and the settings dialog to the settings layers and the reading log. The
 * dialog reads its values from SavedSettings, with key strings and paths converted to UTF-8. Apply
 * converts them back and checks them, then changes start at login, the log and the saved file in
 * that order, undoing the earlier steps when a later one fails. Paths pass through the settings
 * store when there is one and stay unchanged otherwise.
 */
#include "app/window_menu.h"

#include <cstdio>
#include <tuple>

#include "app/options.h"
#include "app/reading_hold.h"
#include "app/reading_log.h"
#include "app/settings.h"
#include "device/d2xx_unit.h"
#include "platform/application.h"
#include "platform/settings_store.h"
#include "platform/windows_1252.h"

namespace ZYMUSB {
namespace {

using platform::Setting;

std::string Utf8Path(const std::string& path) {
  platform::SettingsStore* store = platform::Settings();
  return store == nullptr ? path : store->Utf8FromPath(path);
}

std::string SystemPath(const std::string& utf8) {
  platform::SettingsStore* store = platform::Settings();
  return store == nullptr ? utf8 : store->PathFromUtf8(utf8);
}

// A key string of the dialog (UTF-8) in the program's code page; false with
// the reason when a character of it has no byte there.
bool KeysInCodePage(const std::string& utf8, std::string* keys, std::string* reason) {
  const platform::Windows1252Text converted = platform::Windows1252FromUtf8(utf8);
  if (converted.refused.empty()) {
    *keys = converted.text;
    return true;
  }
  *reason = "das Zeichen \"" + converted.refused +
            "\" kann zym-usb nicht tippen: es tippt die Zeichen von Windows-1252";
  return false;
}

// The command line's word for a setting it fixes, as the user wrote it.
std::string CommandLineWords(Setting setting) {
  const Options& line = CommandLineValues();
  switch (setting) {
    case Setting::Before:
      // Key strings are shown in UTF-8 and in quotes, as they would be typed.
      return "--before \"" + platform::Utf8FromWindows1252(line.before) + "\"";
    case Setting::After:
      return "--after \"" + platform::Utf8FromWindows1252(line.after) + "\"";
    case Setting::DecimalPoint:
      return "--decimal-point";
    case Setting::Log:
      return "--log \"" + Utf8Path(line.logPath) + "\"";
    case Setting::Reconnect:
      return "--reconnect";
    case Setting::StartAtLogin:
      break;
  }
  return "";
}

unsigned BitOf(Setting setting) {
  switch (setting) {
    case Setting::Before:
      return OptionBefore;
    case Setting::After:
      return OptionAfter;
    case Setting::DecimalPoint:
      return OptionDecimalPoint;
    case Setting::Log:
      return OptionLog;
    case Setting::Reconnect:
      return OptionReconnect;
    // Start at login has no command-line bit, so its note is always empty.
    case Setting::StartAtLogin:
      break;
  }
  return 0;
}

void OpenSettings() {
  // The dialog is a local, so it ends when ShowSettingsDialog returns.
  ProgramSettingsDialog dialog;
  platform::App().ShowSettingsDialog(dialog);
}

}  // namespace

AboutFacts About;

std::string AboutText() {
  const std::string settings = SettingsPath();
  const std::string& log = LogPath();
  // Each fact gets its own line; a missing settings folder and a closed log get German words
  // instead of a path.
  return "zym-usb " + About.version +
         "\n"
         "Tastatur: " +
         About.keyboard +
         "\n"
         "Kabel: " +
         About.cable +
         "\n"
         "Einstellungen: " +
         (settings.empty() ? std::string("keine (kein Ordner bekannt)") : Utf8Path(settings)) +
         "\n"
         "Protokoll: " +
         (log.empty() ? std::string("aus") : Utf8Path(log)) + "\n";
}

void InstallWindowMenu() {
  platform::WindowMenu menu;
  menu.settings = &OpenSettings;
  // The toggle reads Paused each time, so it flips whatever state holds.
  menu.togglePause = [] { SetPaused(!Paused()); };
  menu.paused = &Paused;
  menu.about = [] { platform::App().ShowAboutBox(AboutText()); };
  platform::App().SetWindowMenu(std::move(menu));
}

platform::SettingsValues ProgramSettingsDialog::Current() {
  const Options saved = SavedSettings();
  platform::SettingsValues values;
  values.before = platform::Utf8FromWindows1252(saved.before);
  values.after = platform::Utf8FromWindows1252(saved.after);
  values.decimalPoint = saved.decimalPoint;
  values.logPath = Utf8Path(saved.logPath);
  values.reconnect = saved.reconnect;
  platform::SettingsStore* store = platform::Settings();
  // Without a store, the dialog shows start at login as off.
  values.startAtLogin = store != nullptr && store->StartsAtLogin();
  return values;
}

std::string ProgramSettingsDialog::CommandLineNote(Setting setting) {
  // A note appears only for an option the command line fixed this run.
  if ((CommandLineOptions() & BitOf(setting)) == 0) return "";
  return "Für diesen Start gilt " + CommandLineWords(setting) +
         " von der Befehlszeile; was hier gespeichert wird, gilt für spätere Starts ohne sie.";
}

std::string ProgramSettingsDialog::CheckKeys(const std::string& utf8) {
  std::string keys, reason;
  if (!KeysInCodePage(utf8, &keys, &reason)) return reason;
  // The check runs on the code-page bytes, and its message comes back as UTF-8 for the dialog.
  return platform::Utf8FromWindows1252(CheckKeyStringOption(keys));
}

std::string ProgramSettingsDialog::Apply(const platform::SettingsValues& values, Setting* setting) {
  Options chosen;
  std::string reason;
  // Before is checked, then After; the first string that fails sets *setting and returns before
  // anything is changed.
  for (const auto& [which, utf8, keys] : {std::tuple<Setting, const std::string&, std::string*>{
                                              Setting::Before, values.before, &chosen.before},
                                          {Setting::After, values.after, &chosen.after}}) {
    if (!KeysInCodePage(utf8, keys, &reason)) {
      *setting = which;
      return reason;
    }
    // Nothing broken is ever saved.
    if (const std::string problem = CheckKeyStringOption(*keys); !problem.empty()) {
      *setting = which;
      return platform::Utf8FromWindows1252(problem);
    }
  }
  chosen.decimalPoint = values.decimalPoint;
  chosen.logPath = SystemPath(values.logPath);
  chosen.reconnect = values.reconnect;

  platform::SettingsStore* store = platform::Settings();
  if (store == nullptr) return "zym-usb hat hier keinen Ort für Einstellungen";
  const bool startedAtLogin = store->StartsAtLogin();
  // Start at login is touched only when the choice differs; startedAtLogin keeps the old state for
  // undoStart.
  if (values.startAtLogin != startedAtLogin &&
      !store->SetStartAtLogin(values.startAtLogin, &reason)) {
    *setting = Setting::StartAtLogin;
    return "Der Start bei der Anmeldung lässt sich nicht " +
           std::string(values.startAtLogin ? "einrichten: " : "entfernen: ") + reason;
  }
  const auto undoStart = [&] {
    std::string ignored;
    if (values.startAtLogin != startedAtLogin) store->SetStartAtLogin(startedAtLogin, &ignored);
  };

  // The log in use from the next reading: the command line's, if it names one.
  const std::string oldLog = LogPath();
  const std::string newLog =
      (CommandLineOptions() & OptionLog) != 0 ? CommandLineValues().logPath : chosen.logPath;
  if (!SwitchReadingLog(newLog, &reason)) {
    undoStart();
    *setting = Setting::Log;
    // reason comes from the system, so it passes through Utf8Path as a path does.
    return "Die Protokolldatei lässt sich nicht öffnen: " + Utf8Path(reason);
  }

  if (const std::string failed = SaveSettings(chosen); !failed.empty()) {
    std::string ignored;
    // The old log is switched back and start at login is restored when the file cannot be saved.
    SwitchReadingLog(oldLog, &ignored);
    undoStart();
    *setting = Setting::Before;
    return "Die Einstellungen lassen sich nicht speichern (" + Utf8Path(SettingsPath()) +
           "): " + Utf8Path(failed);
  }
  // ProgramOptions now holds the saved values with the command line on top.
  D2XXUnit::WaitForCable = ProgramOptions.reconnect;
  std::fprintf(stderr, "zym-usb: settings saved to %s; they hold from the next reading\n",
               Utf8Path(SettingsPath()).c_str());
  std::fflush(stderr);
  return "";
}

std::string ProgramSettingsDialog::SettingsPath() {
  // Gives the user's file path in UTF-8 for the dialog; it is empty without a store.
  return Utf8Path(ZYMUSB::SettingsPath());
}

}  // namespace ZYMUSB
