/*
 * Types a text byte by byte. A byte the current layout reaches by a plain key, with Shift at most,
 * is pressed and released through PressKeyScan. Any other byte is mapped through Windows-1252 and
 * sent as Unicode input, and a byte that fails either way is reported on standard error and
 * skipped.
 */
#include "keys/literal_keys.h"

#include <cstdio>
#include <string>

#include "keys/key_events.h"
#include "platform/keyboard.h"
#include "platform/keyboard_constants.h"
#include "platform/windows_1252.h"

namespace SendKey32 {

using namespace platform;

namespace {

constexpr WORD NoKey = 0xFFFF;
constexpr UINT DeadKeyBit = 0x80000000u;  // of MapVirtualKeyA(vk, MAPVK_VK_TO_CHAR)

// The key-scan result that types c by a plain key, with at most Shift; NoKey
// when there is none.
WORD PlainKeyOf(char c) {
  KeyboardApi& keyboard = Keyboard();
  const auto keyScan = static_cast<WORD>(keyboard.VkKeyScanA(c));
  // NoKey is VkKeyScanA's -1; a high byte above 1 means Control or Alt is needed besides Shift.
  if (keyScan == NoKey || (keyScan >> 8) > 1) return NoKey;
  const UINT character = keyboard.MapVirtualKeyA(keyScan & 0xFF, MAPVK_VK_TO_CHAR);
  // The top bit of the character mapping marks a dead key, which would wait for the next key, so
  // it is refused.
  return (character & DeadKeyBit) != 0 ? NoKey : keyScan;
}

void ReportLeftOut(unsigned char byte, char16_t unit, const char* why) {
  if (unit == 0) {
    std::fprintf(stderr, "zym-usb: byte 0x%02X left out: %s\n", byte, why);
  } else {
    std::fprintf(stderr, "zym-usb: byte 0x%02X \"%s\" left out: %s\n", byte,
                 platform::Utf8Of(unit).c_str(), why);
  }
  std::fflush(stderr);
}

}  // namespace

void TypeText(std::string_view text, bool wait) {
  for (const char c : text) {
    if (const WORD keyScan = PlainKeyOf(c); keyScan != NoKey) {
      PressKeyScan(keyScan, 1, true, wait);
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    const char16_t unit = platform::Windows1252ToUnicode(byte);
    if (unit == 0) {
      // unit is 0 here, so the report shows only the byte.
      ReportLeftOut(byte, unit, "no character in Windows-1252");
    } else if (!SendUnicodeKey(unit, wait)) {
      ReportLeftOut(byte, unit, "the keyboard cannot type it");
    }
  }
}

}  // namespace SendKey32
