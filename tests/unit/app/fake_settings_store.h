// A settings store for tests: files are strings in a map, a write fails when
// told (and then changes nothing), and the autostart entry is a flag.
#pragma once

#include <map>
#include <string>

#include "platform/settings_store.h"

class FakeSettingsStore final : public platform::SettingsStore {
 public:
  FakeSettingsStore() { platform::SetSettingsStore(this); }
  ~FakeSettingsStore() override { platform::SetSettingsStore(nullptr); }

  std::string MachineDefaultsPath() override { return "/etc/zym-usb.conf"; }
  std::string UserSettingsPath() override { return userPath; }
  platform::FileRead ReadFile(const std::string& path, std::string* content,
                              std::string* reason) override {
    if (const auto failure = readFailures.find(path); failure != readFailures.end()) {
      *reason = failure->second;
      return platform::FileRead::Failed;
    }
    const auto file = files.find(path);
    if (file == files.end()) return platform::FileRead::Missing;
    *content = file->second;
    return platform::FileRead::Read;
  }
  bool WriteFileAtomically(const std::string& path, std::string_view content,
                           std::string* reason) override {
    ++writes;
    if (!writeFailure.empty()) {
      *reason = writeFailure;
      return false;
    }
    files[path] = content;
    return true;
  }
  std::string StartAtLoginPath() override { return "/home/lab/.config/autostart/zym-usb.desktop"; }
  bool StartsAtLogin() override { return startsAtLogin; }
  bool SetStartAtLogin(bool on, std::string* reason) override {
    if (!startAtLoginFailure.empty()) {
      *reason = startAtLoginFailure;
      return false;
    }
    startsAtLogin = on;
    return true;
  }

  std::string userPath = "/home/lab/.config/zym-usb/zym-usb.conf";
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> readFailures;  // path: the reason its read fails
  std::string writeFailure;                         // non-empty: every write fails so
  std::string startAtLoginFailure;
  bool startsAtLogin = false;
  int writes = 0;
};
