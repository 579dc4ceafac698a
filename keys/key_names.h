// The names of the keys that have no character of their own, as written
// between braces in a key string ({ENTER}, {PGDN}), and their lookup.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/short_string.h"
#include "platform/win_types.h"

namespace SendKey32 {

struct TKeyName {
  platform::ShortString<255> Name;
  platform::BYTE VK;
};

constexpr std::size_t KeyNameCount = 41;

// Sorted byte by byte, unsigned ("F10" before "F2", "DEL" before "DELETE"):
// the lookup's binary search depends on that order.
extern const std::array<TKeyName, KeyNameCount> KeyNames;

// The entries (numbered 1 to 41) a search compared the name with, in order;
// found is the entry that matched, 0 when none did.
struct KeyNameSearch {
  int found = 0;
  int comparisons = 0;
  std::array<std::uint8_t, 8> compared = {};
};
KeyNameSearch SearchKeyNames(std::string_view name);

// The key's virtual-key code with no modifier bits, or 0xFFFF after the box
// "Invalid Key Name" has been shown. Names are compared exactly: upper-casing
// is the caller's.
platform::WORD LookupKeyName(std::string_view name);

}  // namespace SendKey32
