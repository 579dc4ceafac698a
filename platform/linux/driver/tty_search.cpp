/*
 * Finds a USB serial port in sysfs by its USB device's product string or serial number, and maps a
 * device node back to that attribute. UsbSerialPorts lists the ttyACM and ttyUSB entries of the
 * tty class directory in a fixed order. UsbDeviceAttribute follows each entry's device link up to
 * the USB device and reads the attribute through ReadAttribute, and the public searches compare it
 * with the wanted value. Both roots come from TtyRoots, so every lookup can be pointed at another
 * tree.
 */
#include "platform/linux/driver/tty_search.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform::linux_backend {
namespace {

// How far above the port's device directory the USB device may sit: a ttyUSB
// port hangs below its interface, which hangs below the device; a ttyACM's
// device directory is the interface itself. The USB device is the nearest
// directory with an idVendor; its product string is optional, and a hub's
// never counts for the ports below it.
constexpr int kLevelsUp = 3;

// Reads a sysfs attribute in one read of at most 256 bytes and drops trailing newlines and
// carriage returns, so "abc\n" compares equal to "abc"; false only when the file can't be opened.
bool ReadAttribute(const std::string& path, std::string* value) {
  std::FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) return false;
  char buffer[256];
  const size_t n = std::fread(buffer, 1, sizeof buffer, file);
  std::fclose(file);
  value->assign(buffer, n);
  while (!value->empty() && (value->back() == '\n' || value->back() == '\r')) value->pop_back();
  return true;
}

bool UsbDeviceAttribute(const std::string& ttyDir, UsbAttribute attribute, std::string* value) {
  char resolved[PATH_MAX];
  // The link resolves to an absolute path, so each step up can cut at the last slash.
  if (realpath((ttyDir + "/device").c_str(), resolved) == nullptr) return false;
  std::string dir = resolved;
  // Level 0 is the link's target itself, then its parent and grandparent. The first directory with
  // idVendor decides, and a missing product or serial there fails the lookup rather than going on
  // to a hub above.
  for (int level = 0; level < kLevelsUp && !dir.empty(); ++level) {
    std::string vendor;
    if (ReadAttribute(dir + "/idVendor", &vendor))
      return ReadAttribute(dir + (attribute == UsbAttribute::Product ? "/product" : "/serial"),
                           value);
    dir.erase(dir.rfind('/'));
  }
  return false;
}

// Kept apart so ports sort by number: ttyUSB10 after ttyUSB2.
struct PortName {
  std::string name;
  std::string prefix;
  long number;
};

std::vector<PortName> UsbSerialPorts(const std::string& classDir) {
  std::vector<PortName> ports;
  DIR* dir = opendir(classDir.c_str());
  if (dir == nullptr) return ports;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    for (const char* prefix : {"ttyACM", "ttyUSB"}) {
      const std::string p = prefix;
      // Only a prefix followed by digits alone counts: strtol stops at the x of "ttyUSB0x", so
      // that entry is skipped.
      if (name.size() > p.size() && name.compare(0, p.size(), p) == 0) {
        char* end = nullptr;
        const long number = std::strtol(name.c_str() + p.size(), &end, 10);
        if (*end == '\0') ports.push_back({name, p, number});
      }
    }
  }
  closedir(dir);
  // ttyACM sorts before ttyUSB, then by number: ttyUSB10, ttyACM1, ttyUSB2 become ttyACM1,
  // ttyUSB2, ttyUSB10.
  std::sort(ports.begin(), ports.end(), [](const PortName& a, const PortName& b) {
    return a.prefix != b.prefix ? a.prefix < b.prefix : a.number < b.number;
  });
  return ports;
}

}  // namespace

TtyRoots TtyRootsFromEnvironment() {
  TtyRoots roots;
  // An empty variable counts as unset.
  if (const char* sysfs = std::getenv("ZYM_SYSFS_ROOT"); sysfs != nullptr && *sysfs != '\0')
    roots.sysfs = sysfs;
  if (const char* dev = std::getenv("ZYM_DEV_ROOT"); dev != nullptr && *dev != '\0')
    roots.dev = dev;
  return roots;
}

std::string FindUsbTty(const TtyRoots& roots, UsbAttribute attribute, std::string_view wanted) {
  // Scans every port even though only the first match is used; "" when none matches.
  const std::vector<std::string> found = FindUsbTtys(roots, attribute, wanted);
  return found.empty() ? "" : found.front();
}

std::vector<std::string> FindUsbTtys(const TtyRoots& roots, UsbAttribute attribute,
                                     std::string_view wanted) {
  const std::string classDir = roots.sysfs + "/class/tty";
  std::vector<std::string> found;
  for (const PortName& port : UsbSerialPorts(classDir)) {
    std::string value;
    // Exact match after the trailing newline is stripped; the returned node is built from the dev
    // root and not checked to exist.
    if (UsbDeviceAttribute(classDir + "/" + port.name, attribute, &value) && value == wanted)
      found.push_back(roots.dev + "/" + port.name);
  }
  return found;
}

std::string UsbAttributeOfTty(const TtyRoots& roots, const std::string& node,
                              UsbAttribute attribute) {
  // The part after the last slash. For a bare name like ttyUSB0, rfind gives npos, npos + 1 wraps
  // to 0, and the whole string is kept.
  const std::string name = node.substr(node.rfind('/') + 1);
  std::string value;
  // Looked up in sysfs by name alone, so the node's directory plays no part.
  if (!UsbDeviceAttribute(roots.sysfs + "/class/tty/" + name, attribute, &value)) return "";
  return value;
}

}  // namespace platform::linux_backend
