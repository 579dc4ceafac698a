// The settings seam: where the machine's defaults and the user's saved
// settings live, reading and writing them, and starting at login. POSIX and
// Win32 realize it; tests use a fake.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class FileRead { Read, Missing, Failed };

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The machine's defaults, set up by whoever looks after the computer; empty
  // where the platform has none.
  virtual std::string MachineDefaultsPath() = 0;
  // The user's saved settings; empty when no place is known for them (no
  // home folder).
  virtual std::string UserSettingsPath() = 0;
  // The file's bytes into *content. Missing: there is no such file (nothing
  // to say). Failed: *reason says why it could not be read.
  virtual FileRead ReadFile(const std::string& path, std::string* content, std::string* reason) = 0;
  // Writes content as the whole file: into a temporary file in the same
  // folder (made if missing), flushed, then renamed over the old one, so that
  // a crash or a full disk leaves the old file whole. False with *reason;
  // the old file is then unchanged.
  virtual bool WriteFileAtomically(const std::string& path, std::string_view content,
                                   std::string* reason) = 0;
  // The entry that starts zym-usb at login: its path, whether it is there,
  // and adding or removing it (only what was added is ever removed).
  virtual std::string StartAtLoginPath() = 0;
  virtual bool StartsAtLogin() = 0;
  virtual bool SetStartAtLogin(bool on, std::string* reason) = 0;
  // How the file's lines end: what the platform's editors expect.
  virtual const char* LineEnd() { return "\n"; }
  // A path of the system as UTF-8, the settings file's text, and back.
  virtual std::string Utf8FromPath(const std::string& path) { return path; }
  virtual std::string PathFromUtf8(const std::string& utf8) { return utf8; }
};

// The store in use, set once at start-up (or by a test); null: no saved
// settings at all.
SettingsStore* Settings();
void SetSettingsStore(SettingsStore* store);

}  // namespace platform
