/*
 * Picks the system's default XKB layout and variant from the environment, else from the text of
 * /etc/default/keyboard, else us. DefaultLayoutFrom makes the choice and takes the file's text as
 * a string, so it can be checked without the file. SystemDefaultLayout reads the real file and
 * environment on each call.
 */
#include "platform/linux/keyboard/default_layout.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::linux_backend {
namespace {

constexpr const char* kKeyboardFile = "/etc/default/keyboard";

// The part before the first comma, or all of it: "de,us" gives "de".
std::string FirstOfList(const std::string& list) {
  return list.substr(0, list.find(','));
}

// KEY="value" or KEY=value in a shell-style file; empty when absent.
std::string ShellValue(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line, value;
  while (std::getline(lines, line)) {
    const auto start = line.find_first_not_of(" \t");
    // The key must start the line after blanks and be followed at once by '=', so "#XKBLAYOUT="
    // and "XKBLAYOUT =" don't match, nor does a longer key that merely begins the same way.
    if (start == std::string::npos || line.compare(start, key.size() + 1, key + "=") != 0) continue;
    // Every match overwrites value, so the last assignment in the file wins, as in a shell.
    value = line.substr(start + key.size() + 1);
    if (const auto end = value.find_last_not_of(" \t\r"); end != std::string::npos)
      value.erase(end + 1);
    // Quotes go only when both ends carry the same one: 'de' gives de, while 'de stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

DefaultLayout DefaultLayoutFrom(const char* environmentLayout, const char* environmentVariant,
                                const std::string& keyboardFile) {
  if (environmentLayout != nullptr && *environmentLayout != '\0') {
    // The environment's layout wins outright; its variant then comes from the environment too,
    // never from the file.
    return {FirstOfList(environmentLayout),
            environmentVariant != nullptr ? FirstOfList(environmentVariant) : "",
            "the system's default layout, from XKB_DEFAULT_LAYOUT"};
  }
  const std::string layout = FirstOfList(ShellValue(keyboardFile, "XKBLAYOUT"));
  if (!layout.empty()) {
    return {layout, FirstOfList(ShellValue(keyboardFile, "XKBVARIANT")),
            std::string("the system's default layout, from ") + kKeyboardFile};
  }
  return {"us", "",
          std::string("us: neither XKB_DEFAULT_LAYOUT nor ") + kKeyboardFile + " names a layout"};
}

DefaultLayout SystemDefaultLayout() {
  std::ifstream file(kKeyboardFile);
  std::ostringstream text;
  // A missing or unreadable file leaves the text empty, which ends in the us fallback.
  text << file.rdbuf();
  return DefaultLayoutFrom(std::getenv("XKB_DEFAULT_LAYOUT"), std::getenv("XKB_DEFAULT_VARIANT"),
                           text.str());
}

}  // namespace platform::linux_backend
