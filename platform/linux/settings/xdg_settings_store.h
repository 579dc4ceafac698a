// The settings seam on Linux: the machine's defaults in /etc/zym-usb.conf,
// the user's settings and the autostart entry in the XDG config folder
// ($XDG_CONFIG_HOME, else ~/.config).
#pragma once

#include <string>

#include "platform/settings_store.h"

namespace platform::linux_backend {

class XdgSettingsStore final : public SettingsStore {
 public:
  // configHome: the XDG config folder; program: what the autostart entry
  // starts.
  XdgSettingsStore(std::string machinePath, std::string configHome, std::string program);
  // From the environment and the running program.
  static XdgSettingsStore ForThisUser();

  std::string MachineDefaultsPath() override { return machinePath_; }
  std::string UserSettingsPath() override;
  FileRead ReadFile(const std::string& path, std::string* content, std::string* reason) override;
  bool WriteFileAtomically(const std::string& path, std::string_view content,
                           std::string* reason) override;
  std::string StartAtLoginPath() override;
  bool StartsAtLogin() override;
  bool SetStartAtLogin(bool on, std::string* reason) override;

 private:
  std::string machinePath_;
  std::string configHome_;  // empty: unknown
  std::string program_;
};

// The autostart entry that starts program, with no options: the saved
// settings hold them.
std::string AutostartEntry(const std::string& program);

}  // namespace platform::linux_backend
