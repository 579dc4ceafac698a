/*
 * Keeps zym-usb's user settings file and its start at login under the user's XDG config home.
 * ForThisUser finds that home: XDG_CONFIG_HOME if it is absolute, otherwise HOME or the password
 * entry with /.config added. It also finds the path of the running program. Both paths are empty
 * when no home is known. Files are read whole up to a size limit, and written through a temporary
 * file, fsync and rename, so that a reader sees either the old content or the new. The autostart
 * entry is a desktop file whose Exec names the program found at start.
 */
#include "platform/linux/settings/xdg_settings_store.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform::linux_backend {
namespace {

// A settings file is a few lines; anything this large is not one.
constexpr std::size_t MaxFileSize = 1 << 20;

std::string Folder(const std::string& path) {
  const auto slash = path.rfind('/');
  // A path without a slash lies in "." and one directly under the root lies in "/"; "a/b/c" gives
  // "a/b".
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folder and those above it that are missing, as mkdir -p does.
bool MakeFolders(const std::string& folder, std::string* reason) {
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    *reason = folder + ": " + std::strerror(ENOTDIR);
    return false;
  }
  // Parents are made first; the recursion stops at "/" and ".", whose folder is themselves.
  if (folder != Folder(folder) && !MakeFolders(Folder(folder), reason)) return false;
  // EEXIST covers a folder made by another process between the stat and the mkdir.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    *reason = folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes for a non-empty buffer is taken as a full disk, so that the caller's
      // strerror has something to say.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The desktop entry's quoting of an argument (Exec key).
std::string Quoted(const std::string& argument) {
  // An argument with no space, tab, quote, backslash, dollar or backtick is written as it is.
  if (argument.find_first_of(" \t\"'\\$`") == std::string::npos) return argument;
  std::string quoted = "\"";
  for (const char c : argument) {
    // The quoting's backslash, itself escaped as every string value's is.
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    if (c == '\\') quoted += "\\\\\\";
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string AutostartEntry(const std::string& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=ZYM --> USB\n"
         "Comment=Enters the readings of a ZYM instrument into the focused application\n"
         "Comment[de]=Gibt die ZYM-Messwerte über die Tastatur in die fokussierte Anwendung ein\n"
         "Exec=" +
         Quoted(program) +
         "\n"
         "Icon=zym-usb\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

XdgSettingsStore::XdgSettingsStore(std::string machinePath, std::string configHome,
                                   std::string program)
    : machinePath_(std::move(machinePath)),
      configHome_(std::move(configHome)),
      program_(std::move(program)) {}

XdgSettingsStore XdgSettingsStore::ForThisUser() {
  std::string configHome;
  // A relative XDG_CONFIG_HOME is to be ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    configHome = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
      const passwd* entry = getpwuid(getuid());
      home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home != nullptr && home[0] != '\0') configHome = std::string(home) + "/.config";
  }
  char program[4096];
  // readlink does not end the name with a null, so the result's length is used; if readlink fails,
  // the bare name zym-usb is used instead.
  const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  return XdgSettingsStore("/etc/zym-usb.conf", configHome,
                          n > 0 ? std::string(program, static_cast<std::size_t>(n)) : "zym-usb");
}

std::string XdgSettingsStore::UserSettingsPath() {
  // Empty when no config home could be found.
  return configHome_.empty() ? "" : configHome_ + "/zym-usb/zym-usb.conf";
}

FileRead XdgSettingsStore::ReadFile(const std::string& path, std::string* content,
                                    std::string* reason) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is its own outcome, not a failure, and leaves *content and *reason untouched.
    if (errno == ENOENT) return FileRead::Missing;
    *reason = std::strerror(errno);
    return FileRead::Failed;
  }
  content->clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *reason = std::strerror(errno);
      close(fd);
      return FileRead::Failed;
    }
    if (n == 0) break;
    content->append(buffer, static_cast<std::size_t>(n));
    // Checked after each chunk, so reading stops just past 1 MiB instead of going through a file
    // of any size.
    if (content->size() > MaxFileSize) {
      *reason = "larger than 1 MiB, not a settings file";
      close(fd);
      return FileRead::Failed;
    }
  }
  close(fd);
  return FileRead::Read;
}

bool XdgSettingsStore::WriteFileAtomically(const std::string& path, std::string_view content,
                                           std::string* reason) {
  const std::string folder = Folder(path);
  if (!MakeFolders(folder, reason)) return false;
  std::string temporary = path + ".XXXXXX";
  // mkstemp replaces the six X's in place and creates the file exclusively, next to the target, so
  // that the rename below stays within one folder.
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *reason = folder + ": " + std::strerror(errno);
    return false;
  }
  // A file a person reads and may edit: the user's own, readable as any
  // other file of the config folder.
  fchmod(fd, 0644);
  const bool written = WriteAll(fd, content) && fsync(fd) == 0;
  // errno is saved before close can overwrite it: a failed close reports its own errno, and a
  // failed write or fsync reports the saved one.
  const int writeError = errno;
  if (close(fd) != 0 || !written) {
    *reason = std::strerror(written ? errno : writeError);
    unlink(temporary.c_str());
    return false;
  }
  // rename replaces an existing file in one step, so a crash leaves either the old settings or the
  // new ones.
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    *reason = std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  // The rename on the disk as well, not only the file's bytes.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    // A folder that cannot be opened or synced does not fail the write, since the file is already
    // in place.
    fsync(dir);
    close(dir);
  }
  return true;
}

std::string XdgSettingsStore::StartAtLoginPath() {
  return configHome_.empty() ? "" : configHome_ + "/autostart/zym-usb.desktop";
}

bool XdgSettingsStore::StartsAtLogin() {
  const std::string path = StartAtLoginPath();
  // The entry's presence alone counts; its content is not checked.
  return !path.empty() && access(path.c_str(), F_OK) == 0;
}

bool XdgSettingsStore::SetStartAtLogin(bool on, std::string* reason) {
  const std::string path = StartAtLoginPath();
  if (path.empty()) {
    *reason = "no config folder is known (HOME is not set)";
    return false;
  }
  if (!on) {
    // Turning it off also succeeds when there was no entry.
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    *reason = path + ": " + std::strerror(errno);
    return false;
  }
  // An entry that is already present is kept as it is, even one naming another program path.
  if (StartsAtLogin()) return true;
  if (!WriteFileAtomically(path, AutostartEntry(program_), reason)) {
    *reason = path + ": " + *reason;
    return false;
  }
  return true;
}

}  // namespace platform::linux_backend
