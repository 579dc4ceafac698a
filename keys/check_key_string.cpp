#include "keys/check_key_string.h"

#include <cstring>
#include <string_view>

#include "keys/brace_form.h"
#include "keys/key_names.h"
#include "keys/repeat_count.h"
#include "platform/keyboard.h"

namespace SendKey32 {
namespace {

constexpr platform::SHORT NoKey = -1;  // 0xFFFF

bool Typeable(char c) {
  return platform::Keyboard().VkKeyScanA(c) != NoKey;
}

std::string NoKeyFor(char c) {
  return "no key of the keyboard layout types \"" + std::string(1, c) + "\"";
}

// One part of a key string as SendKeys reads it: [begin, end) of the text,
// and the character it types by its own key (0 for a syntax character, a
// named key or a brace), or the reason SendKeys would stop or complain.
struct Part {
  std::size_t begin = 0, end = 0;
  char character = 0;
  std::string problem;  // what does not depend on the layout
};

// Calls onPart for each part of keys in order; stops after a "{" without "}".
template <typename OnPart>
void ForEachPart(const char* keys, OnPart onPart) {
  const std::size_t len = std::strlen(keys);
  std::size_t i = 0;
  while (i < len) {
    Part part;
    part.begin = i;
    part.end = i + 1;
    const char c = keys[i];
    if (c != '{') {
      if (std::strchr("+^%()~", c) == nullptr) part.character = c;
      onPart(part);
      i = part.end;
      continue;
    }
    const BraceForm form = ReadBraceForm(keys, len, i);
    part.end = form.next;
    if (form.kind == BraceForm::Kind::Unclosed) {
      part.problem = "a \"{\" without its \"}\"";
    } else if (form.kind == BraceForm::Kind::Named) {
      const std::optional<std::string_view> count = form.CountText();
      const std::string_view name = form.Name();
      if (count && !ConvertCount(*count)) {
        part.problem = "the repeat count \"" + std::string(*count) + "\" is not an integer";
      } else if (name.size() == 1) {
        part.character = name[0];
      } else if (SearchKeyNames(name).found == 0) {
        part.problem = "unknown key name {" + std::string(name) + "}";
      }
    }
    onPart(part);
    i = part.end;
  }
}

}  // namespace

std::string CheckKeyString(const char* keys) {
  std::string problem;
  ForEachPart(keys, [&](const Part& part) {
    if (!problem.empty()) return;
    if (!part.problem.empty())
      problem = part.problem;
    else if (part.character != 0 && !Typeable(part.character))
      problem = NoKeyFor(part.character);
  });
  return problem;
}

std::string TypeableKeyString(const char* keys, std::string* leftOut) {
  const std::string_view text = keys;
  std::string typeable;
  leftOut->clear();
  ForEachPart(keys, [&](const Part& part) {
    if (part.character != 0 && !Typeable(part.character)) {
      if (leftOut->find(part.character) == std::string::npos) *leftOut += part.character;
      return;
    }
    typeable += text.substr(part.begin, part.end - part.begin);
  });
  return typeable;
}

}  // namespace SendKey32
