/*
 * Names the other processes that hold a path open by walking /proc. For each numeric entry other
 * than this process, it compares the fd links with the path's resolved form, and it names each
 * match from its comm file.
 */
#include "platform/linux/driver/port_holder.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

namespace platform::linux_backend {
namespace {

bool HoldsPath(const std::string& pid, const std::string& target) {
  const std::string fdDir = "/proc/" + pid + "/fd";
  DIR* dir = opendir(fdDir.c_str());
  if (dir == nullptr) return false;  // another user's process: not ours to see
  bool holds = false;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char link[PATH_MAX];
    // readlink does not terminate the buffer, so the comparison uses the length n, and an fd link
    // counts only when it equals target exactly.
    const ssize_t n = readlink((fdDir + "/" + entry->d_name).c_str(), link, sizeof link - 1);
    if (n > 0 && target.compare(0, std::string::npos, link, static_cast<size_t>(n)) == 0) {
      holds = true;
      break;
    }
  }
  closedir(dir);
  return holds;
}

std::string ProcessName(const std::string& pid) {
  std::FILE* file = std::fopen(("/proc/" + pid + "/comm").c_str(), "re");
  if (file == nullptr) return "?";
  char name[64] = "";
  if (std::fgets(name, sizeof name, file) == nullptr) name[0] = '\0';
  std::fclose(file);
  std::string text = name;
  // comm ends with a newline, which is stripped; an unreadable file gives "?".
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace

std::string PortHolders(const std::string& path) {
  char resolved[PATH_MAX];
  // Resolving a symlinked device path matches the names that fd links show; if realpath fails, the
  // path is compared as given.
  const std::string target = realpath(path.c_str(), resolved) != nullptr ? resolved : path;
  const std::string self = std::to_string(getpid());
  std::string holders;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return holders;
  while (const dirent* entry = readdir(proc)) {
    const std::string pid = entry->d_name;
    // Skips ".", "..", non-process entries and this process itself, so the program's own open port
    // is never listed.
    if (!std::isdigit(static_cast<unsigned char>(pid[0])) || pid == self) continue;
    if (!HoldsPath(pid, target)) continue;
    if (!holders.empty()) holders += "; ";
    holders += ProcessName(pid) + ", pid " + pid;
  }
  closedir(proc);
  return holders;
}

}  // namespace platform::linux_backend
