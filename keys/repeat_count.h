// The repeat count of a brace form, {ENTER 3}: the text after the first blank,
// read as a signed 32-bit integer and reduced to 16 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace SendKey32 {

// Leading blanks, an optional sign, then decimal digits, or hexadecimal digits
// after "$", "X" or "0X" (the text is already upper-cased), and nothing else.
// Empty when the text is no such integer: no digits, any other character (a
// trailing blank too), more than 8 significant hexadecimal digits, or a
// decimal value outside the 32-bit range. A hexadecimal value takes all 32
// bits, so $FFFFFFFF is -1.
std::optional<std::int32_t> ConvertCount(std::string_view text);

// What is pressed: the value modulo 65536, so -1 gives 65535 and 65536 gives 0.
constexpr std::uint16_t RepeatCountOf(std::int32_t value) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

}  // namespace SendKey32
