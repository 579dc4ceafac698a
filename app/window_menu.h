// The window's menu: the settings dialog, the pause, and "Über zym-usb…";
// the program's side of the dialog, which checks and applies what the user
// chose.
#pragma once

#include <string>

#include "platform/settings_dialog.h"

namespace ZYMUSB {

// What "Über zym-usb…" tells of this run beside the settings, set by each
// platform's main() (UTF-8).
struct AboutFacts {
  std::string version;
  std::string keyboard;  // the keyboard output and its keymap, as at start
  std::string cable;     // the port, or how the cable is found
};
extern AboutFacts About;

// The text of "Über zym-usb…".
std::string AboutText();

// Gives the window its menu (at start-up, before the message loop).
void InstallWindowMenu();

class ProgramSettingsDialog final : public platform::SettingsDialog {
 public:
  platform::SettingsValues Current() override;
  std::string CommandLineNote(platform::Setting setting) override;
  std::string CheckKeys(const std::string& keys) override;
  std::string Apply(const platform::SettingsValues& values, platform::Setting* setting) override;
  std::string SettingsPath() override;
};

}  // namespace ZYMUSB
