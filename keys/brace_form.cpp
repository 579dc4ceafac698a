/*
 * Reads one brace form of a key string from its "{". ReadBraceForm decides the kind and where
 * reading resumes, and for a named form copies the text between the braces, upper-cased, into the
 * form. Name and CountText then split that text at its first blank.
 */
#include "keys/brace_form.h"

#include <cstring>

namespace SendKey32 {
namespace {

constexpr char UpCase(char c) {
  // Only ASCII lower-case letters move, by the 32 between 'a' and 'A'; every other byte, including
  // those above 127, passes unchanged.
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace

std::string_view BraceForm::Name() const {
  const std::string_view all = text.View();
  // With no blank, find gives npos and substr keeps the whole text, so "F12" is its own name.
  return all.substr(0, all.find(' '));
}

std::optional<std::string_view> BraceForm::CountText() const {
  const std::string_view all = text.View();
  const std::size_t blank = all.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  return all.substr(blank + 1);
}

BraceForm ReadBraceForm(const char* keys, std::size_t len, std::size_t i) {
  BraceForm form;
  // keys[i + 1] is at most the terminating NUL.
  if (keys[i + 1] == '{') {
    form.kind = BraceForm::Kind::LeftBrace;
    form.next = i + 3;
    return form;
  }
  const auto* close = static_cast<const char*>(std::memchr(keys + i + 1, '}', len - (i + 1)));
  if (close == nullptr) {
    form.kind = BraceForm::Kind::Unclosed;
    form.next = len;
    return form;
  }
  const auto j = static_cast<std::size_t>(close - keys);
  // keys[j + 1] is at most the terminating NUL.
  if (keys[j + 1] == '}') {
    form.kind = BraceForm::Kind::RightBrace;
    form.next = j + 2;
    return form;
  }
  form.kind = BraceForm::Kind::Named;
  form.next = j + 1;
  // Copying stops at capacity, count and all: a 25-character text keeps its first 20.
  for (std::size_t k = i + 1; k < j && !form.text.Full(); ++k) form.text.Append(UpCase(keys[k]));
  return form;
}

}  // namespace SendKey32
