// The settings seam on Windows: the machine's defaults that the installer
// writes to %ProgramData%\zym-usb\zym-usb.ini, the user's settings in
// %APPDATA%\zym-usb\zym-usb.ini, and a shortcut in the user's Startup folder.
// Paths are the program's, in the ANSI code page; the file's text is UTF-8.
#pragma once

#include <string>

#include "platform/settings_store.h"

namespace platform::win32_backend {

class Win32SettingsStore final : public SettingsStore {
 public:
  Win32SettingsStore();

  std::string MachineDefaultsPath() override { return machinePath_; }
  std::string UserSettingsPath() override { return userPath_; }
  FileRead ReadFile(const std::string& path, std::string* content, std::string* reason) override;
  bool WriteFileAtomically(const std::string& path, std::string_view content,
                           std::string* reason) override;
  std::string StartAtLoginPath() override { return startupPath_; }
  bool StartsAtLogin() override;
  bool SetStartAtLogin(bool on, std::string* reason) override;
  const char* LineEnd() override { return "\r\n"; }
  std::string Utf8FromPath(const std::string& path) override;
  std::string PathFromUtf8(const std::string& utf8) override;

 private:
  std::string machinePath_;
  std::string userPath_;
  std::string startupPath_;
};

}  // namespace platform::win32_backend
