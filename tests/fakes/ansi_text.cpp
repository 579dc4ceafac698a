/*
 * Converts Windows-1252 bytes to UTF-8 one at a time: bytes below 0x80 and from 0xA0 up keep their
 * value as the code point, and only 0x80 to 0x9F go through the table, whose U+FFFD entries mark
 * bytes with no character.
 */
#include "tests/fakes/ansi_text.h"

namespace fakes {
namespace {

// U+FFFD where the code page has no character.
constexpr char16_t From80To9F[32] = {
    u'€', u'\uFFFD', u'‚',      u'ƒ', u'„',      u'…',      u'†', u'‡',      u'ˆ', u'‰', u'Š',
    u'‹', u'Œ',      u'\uFFFD', u'Ž', u'\uFFFD', u'\uFFFD', u'‘', u'’',      u'“', u'”', u'•',
    u'–', u'—',      u'˜',      u'™', u'š',      u'›',      u'œ', u'\uFFFD', u'ž', u'Ÿ',
};

}  // namespace

// Encodes one unit in one to three bytes; for 0xE9 that is 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
std::string Utf8FromUnit(char16_t unit) {
  std::string out;
  if (unit < 0x80) {
    out += static_cast<char>(unit);
  } else if (unit < 0x800) {
    out += static_cast<char>(0xC0 | (unit >> 6));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  }
  return out;
}

bool HasCharacter(unsigned char byte) {
  return byte < 0x80 || byte >= 0xA0 || From80To9F[byte - 0x80] != u'\uFFFD';
}

std::string Utf8FromAnsi(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += Utf8FromUnit(byte >= 0x80 && byte < 0xA0 ? From80To9F[byte - 0x80] : byte);
  }
  return out;
}

}  // namespace fakes
