#include "keys/check_key_string.h"

#include <cstring>
#include <string_view>

#include "keys/key_names.h"
#include "keys/repeat_count.h"
#include "platform/keyboard.h"
#include "platform/short_string.h"

namespace SendKey32 {
namespace {

constexpr platform::SHORT NoKey = -1;  // 0xFFFF
// The whole text between the braces, a count included, is cut to this, as
// SendKeys cuts it.
constexpr std::size_t KeyNameCapacity = 20;

constexpr char UpCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::string NoKeyFor(char c) {
  return "no key of the keyboard layout types \"" + std::string(1, c) + "\"";
}

}  // namespace

std::string CheckKeyString(const char* keys) {
  const std::size_t len = std::strlen(keys);
  std::size_t i = 0;
  while (i < len) {
    const char c = keys[i];
    if (std::strchr("+^%()~", c) != nullptr) {
      ++i;
      continue;
    }
    if (c != '{') {
      if (platform::Keyboard().VkKeyScanA(c) == NoKey) return NoKeyFor(c);
      ++i;
      continue;
    }
    if (keys[i + 1] == '{') {  // {{}: the third character is never looked at
      i += 3;
      continue;
    }
    const auto* close = static_cast<const char*>(std::memchr(keys + i + 1, '}', len - (i + 1)));
    if (close == nullptr) return "a \"{\" without its \"}\"";
    const auto j = static_cast<std::size_t>(close - keys);
    if (keys[j + 1] == '}') {  // {}}
      i = j + 2;
      continue;
    }
    platform::ShortString<KeyNameCapacity> KeyName;
    for (std::size_t k = i + 1; k < j && !KeyName.Full(); ++k) KeyName.Append(UpCase(keys[k]));
    std::string_view name = KeyName.View();
    if (const std::size_t blank = name.find(' '); blank != std::string_view::npos) {
      const std::string_view count = name.substr(blank + 1);
      if (!ConvertCount(count))
        return "the repeat count \"" + std::string(count) + "\" is not an integer";
      name = name.substr(0, blank);
    }
    if (name.size() == 1) {
      if (platform::Keyboard().VkKeyScanA(name[0]) == NoKey) return NoKeyFor(name[0]);
    } else if (SearchKeyNames(name).found == 0) {
      return "unknown key name {" + std::string(name) + "}";
    }
    i = j + 1;
  }
  return "";
}

}  // namespace SendKey32
