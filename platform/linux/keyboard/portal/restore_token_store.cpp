/*
 * Keeps the restore token in one file under a per-user state folder that ForUser picks from
 * $XDG_STATE_HOME, else $HOME. Load and Save both pass the text through LooksLikeRestoreToken, so
 * a damaged file reads as no token and a bad token is never written. Save replaces the file
 * through a temporary beside it. An empty folder makes Load return empty, Save fail and Forget do
 * nothing.
 */
#include "platform/linux/keyboard/portal/restore_token_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::linux_backend {
namespace {

constexpr const char* kFileName = "portal-restore-token";
constexpr std::size_t kLongestToken = 256;

// Creates each missing folder of path, the last one for its owner alone.
bool MakeFolders(const std::string& path, std::string* error) {
  // Starts past the leading slash so the first part is a real folder: for /home/u/zym-usb it tries
  // /home, then /home/u, then the whole path once find returns npos.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    const bool last = slash == std::string::npos;
    // A folder that already exists (EEXIST) is not an error, so a second save passes through here.
    if (mkdir(part.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST) {
      *error = "cannot create the folder " + part + ": " + std::strerror(errno);
      return false;
    }
    if (last) return true;
  }
}

}  // namespace

bool LooksLikeRestoreToken(const std::string& text) {
  if (text.empty() || text.size() > kLongestToken) return false;
  for (const char c : text) {
    // Rejects spaces, controls, DEL and every non-ASCII byte, whether char is signed or unsigned.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

RestoreTokenStore RestoreTokenStore::ForUser() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Only an absolute path counts; a relative or empty value falls through to $HOME.
  if (state != nullptr && state[0] == '/')
    return RestoreTokenStore(std::string(state) + "/zym-usb");
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return RestoreTokenStore(std::string(home) + "/.local/state/zym-usb");
  return RestoreTokenStore("");
}

std::string RestoreTokenStore::Path() const {
  return folder_ + "/" + kFileName;
}

std::string RestoreTokenStore::Load() const {
  if (folder_.empty()) return "";
  const int fd = open(Path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return "";
  // Two spare bytes: a 256-character token plus its newline fits in 257, while a longer file fills
  // all 258 and then fails the length check.
  char buffer[kLongestToken + 2];
  std::size_t size = 0;
  ssize_t got;
  while (size < sizeof buffer && (got = read(fd, buffer + size, sizeof buffer - size)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      // A read error drops what was read, so the result is empty.
      size = 0;
      break;
    }
    size += static_cast<std::size_t>(got);
  }
  close(fd);
  std::string token(buffer, size);
  if (!token.empty() && token.back() == '\n') token.pop_back();
  return LooksLikeRestoreToken(token) ? token : "";
}

// Written beside the file and renamed over it: a crash leaves the old token
// or the new one, never half of one; the new file is the owner's alone from
// its creation.
bool RestoreTokenStore::Save(const std::string& token, std::string* error) const {
  if (folder_.empty()) {
    *error = "neither $XDG_STATE_HOME nor $HOME names a folder to keep it in";
    return false;
  }
  if (!LooksLikeRestoreToken(token)) {
    *error = "the desktop gave no usable token";
    return false;
  }
  if (!MakeFolders(folder_, error)) return false;
  const std::string path = Path();
  const std::string part = path + ".new";
  // Clears a temporary left by an earlier failed save, which O_EXCL would otherwise refuse to
  // create over.
  unlink(part.c_str());
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = "cannot write " + part + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = token + "\n";
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Kept because close may overwrite errno; a short write counts as a failure too.
  const int writeErrno = errno;
  if (close(fd) != 0 || !written) {
    *error = "cannot write " + part + ": " + std::strerror(written ? errno : writeErrno);
    unlink(part.c_str());
    return false;
  }
  if (rename(part.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    unlink(part.c_str());
    return false;
  }
  return true;
}

void RestoreTokenStore::Forget() const {
  if (!folder_.empty()) unlink(Path().c_str());
}

}  // namespace platform::linux_backend
