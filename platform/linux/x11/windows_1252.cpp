#include "platform/linux/x11/windows_1252.h"

#include <iterator>

namespace platform::linux_backend {
namespace {

// Bytes 0x80 to 0x9F, where Windows-1252 differs from Latin-1.
constexpr char32_t kExtras[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Legacy keysyms of those extras; layouts use these rather than Unicode keysyms.
struct LegacyKeysym {
  unsigned long keysym;
  char32_t codePoint;
};
constexpr LegacyKeysym kLegacy[] = {
    {0x20ac, 0x20AC},  // EuroSign
    {0x08f6, 0x0192},  // function
    {0x0afd, 0x201A},  // singlelowquotemark
    {0x0afe, 0x201E},  // doublelowquotemark
    {0x0aae, 0x2026},  // ellipsis
    {0x0af1, 0x2020},  // dagger
    {0x0af2, 0x2021},  // doubledagger
    {0x0ad5, 0x2030},  // permille
    {0x01a9, 0x0160},  // Scaron
    {0x13bc, 0x0152},  // OE
    {0x01ae, 0x017D},  // Zcaron
    {0x0ad0, 0x2018},  // leftsinglequotemark
    {0x0ad1, 0x2019},  // rightsinglequotemark
    {0x0ad2, 0x201C},  // leftdoublequotemark
    {0x0ad3, 0x201D},  // rightdoublequotemark
    {0x0ae6, 0x2022},  // enfilledcircbullet
    {0x0aaa, 0x2013},  // endash
    {0x0aa9, 0x2014},  // emdash
    {0x0ac9, 0x2122},  // trademark
    {0x01b9, 0x0161},  // scaron
    {0x13bd, 0x0153},  // oe
    {0x01be, 0x017E},  // zcaron
    {0x13be, 0x0178},  // Ydiaeresis
};

}  // namespace

char32_t Windows1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kExtras[byte - 0x80];
  return byte;
}

unsigned long UnicodeToKeysym(char32_t codePoint) {
  if ((codePoint >= 0x20 && codePoint <= 0x7E) || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return codePoint;
  }
  for (const LegacyKeysym& entry : kLegacy) {
    if (entry.codePoint == codePoint) return entry.keysym;
  }
  return 0x01000000UL | codePoint;
}

char32_t KeysymToUnicode(unsigned long keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
    return static_cast<char32_t>(keysym);
  }
  if (keysym >= 0x01000100UL && keysym <= 0x0110FFFFUL) {
    return static_cast<char32_t>(keysym - 0x01000000UL);
  }
  for (const LegacyKeysym& entry : kLegacy) {
    if (entry.keysym == keysym) return entry.codePoint;
  }
  return 0;
}

}  // namespace platform::linux_backend
