#include "platform/windows_1252.h"

namespace platform {
namespace {

// 0x80 to 0x9F; the rest of the code page is Latin-1, whose bytes are their
// own code points.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 0x88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 0x98
};

constexpr bool GapsAreTheBytesWithoutCharacter() {
  std::size_t gaps = 0;
  for (unsigned char byte : kBytesWithoutCharacter) {
    if (byte < 0x80 || byte >= 0xA0 || kHigh[byte - 0x80] != 0) return false;
  }
  for (char16_t unit : kHigh) gaps += unit == 0 ? 1 : 0;
  return gaps == kBytesWithoutCharacter.size();
}
static_assert(GapsAreTheBytesWithoutCharacter());

// The byte that stands for the code point; -1 for none.
int ByteOf(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
    return static_cast<int>(codePoint);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] != 0 && kHigh[i] == codePoint) return 0x80 + i;
  return -1;
}

// Decodes the UTF-8 sequence at utf8[*at]; false for one that is not UTF-8
// (overlong forms, surrogates and cut sequences included).
bool NextCodePoint(std::string_view utf8, std::size_t* at, char32_t* codePoint) {
  const auto lead = static_cast<unsigned char>(utf8[*at]);
  int length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    length = 1;
    value = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return false;
  }
  if (*at + length > utf8.size()) return false;
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(utf8[*at + k]);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return false;
  *at += length;
  *codePoint = value;
  return true;
}

// Converts utf8 into text. With refused, stops at the first character
// without a byte (or byte that is not UTF-8) and names it there; without,
// puts "?" in its place and goes on.
void ConvertUtf8(std::string_view utf8, std::string* text, std::string* refused,
                 char32_t* refusedCodePoint) {
  text->reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t start = at;
    char32_t codePoint = 0;
    const bool decoded = NextCodePoint(utf8, &at, &codePoint);
    const int byte = decoded ? ByteOf(codePoint) : -1;
    if (byte >= 0) {
      *text += static_cast<char>(byte);
      continue;
    }
    if (!decoded) at = start + 1;  // one byte that is not UTF-8
    if (refused == nullptr) {
      *text += '?';
      continue;
    }
    if (decoded) {
      *refused = std::string(utf8.substr(start, at - start));
      *refusedCodePoint = codePoint;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto lead = static_cast<unsigned char>(utf8[start]);
      *refused = std::string("\\x") + kHex[lead >> 4] + kHex[lead & 0xF];
    }
    return;
  }
}

}  // namespace

char16_t Windows1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

std::string Utf8Of(char32_t codePoint) {
  std::string out;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

std::string Utf8FromWindows1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const char16_t unit = Windows1252ToUnicode(static_cast<unsigned char>(c));
    out += Utf8Of(unit != 0 ? unit : 0xFFFD);
  }
  return out;
}

Windows1252Text Windows1252FromUtf8(std::string_view utf8) {
  Windows1252Text result;
  ConvertUtf8(utf8, &result.text, &result.refused, &result.refusedCodePoint);
  return result;
}

std::string Ansi(std::string_view utf8) {
  std::string text;
  ConvertUtf8(utf8, &text, nullptr, nullptr);
  return text;
}

}  // namespace platform
