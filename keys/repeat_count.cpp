/*
 * Parses a repeat count. ConvertCount skips blanks and takes a sign and a hexadecimal prefix, then
 * hands the rest to Hexadecimal or Decimal, which fail on any character outside their base, so
 * trailing text fails the whole count. The sign and the 32-bit range are applied last.
 */
#include "keys/repeat_count.h"

#include <cstddef>

namespace SendKey32 {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Only upper-case letters are accepted, since the text arrives upper-cased.
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::uint32_t> Hexadecimal(std::string_view digits) {
  std::uint32_t value = 0;
  int significant = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    // Leading zeros are not counted: "000000001" has one significant digit, so it passes although
    // it is nine characters long.
    if (significant > 0 || digit != 0) ++significant;
    if (significant > 8) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// The magnitude, capped just above what a negative 32-bit value can hold.
std::optional<std::uint64_t> Decimal(std::string_view digits) {
  constexpr std::uint64_t cap = std::uint64_t{1} << 32;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Capping at 2^32 stops overflow on long digit strings, yet stays above both limits, 2^31 - 1
    // and 2^31.
    if (value > cap) value = cap;
  }
  return value;
}

}  // namespace

std::optional<std::int32_t> ConvertCount(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  bool hexadecimal = true;
  if (p < text.size() && (text[p] == '$' || text[p] == 'X')) {
    p += 1;
  } else if (p + 1 < text.size() && text[p] == '0' && text[p + 1] == 'X') {
    // "0" alone stays a decimal zero, because p + 1 must lie inside the text.
    p += 2;
  } else {
    hexadecimal = false;
  }
  const std::string_view digits = text.substr(p);
  if (digits.empty()) return std::nullopt;

  if (hexadecimal) {
    const std::optional<std::uint32_t> value = Hexadecimal(digits);
    if (!value) return std::nullopt;
    // Two's complement wrap, as a 32-bit register negates.
    return static_cast<std::int32_t>(negative ? 0u - *value : *value);
  }
  const std::optional<std::uint64_t> magnitude = Decimal(digits);
  if (!magnitude) return std::nullopt;
  // The limits let -2147483648 through but not +2147483648.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (*magnitude > limit) return std::nullopt;
  const auto value = static_cast<std::int64_t>(*magnitude);
  // Negating in 64 bits keeps -2^31 representable before the narrowing cast.
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace SendKey32
