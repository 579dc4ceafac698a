/*
 * Converts Windows-1252 text to a QString one byte at a time; null gives an empty string.
 */
#include "platform/linux/application/ansi_text.h"

#include "platform/windows_1252.h"

namespace platform::linux_backend {

QString FromAnsi(const char* text) {
  QString result;
  if (text == nullptr) return result;
  for (const char* p = text; *p != '\0'; ++p) {
    const char32_t c = Windows1252ToUnicode(static_cast<unsigned char>(*p));
    // A byte that maps to 0 becomes U+FFFD, the replacement character.
    result.append(c != 0 ? QChar(static_cast<char16_t>(c)) : QChar::ReplacementCharacter);
  }
  return result;
}

}  // namespace platform::linux_backend
