// A string of 8-bit characters with a fixed capacity: a length and up to
// Capacity bytes. Appending to a full one drops what does not fit. It never
// allocates, so it can live in module state and on hot paths.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace platform {

template <std::size_t Capacity>
class ShortString {
  static_assert(Capacity > 0 && Capacity <= 255, "a short string holds 1 to 255 characters");

 public:
  constexpr ShortString() = default;
  constexpr ShortString(std::string_view text) { Append(text); }  // NOLINT: implicit on purpose

  constexpr std::size_t Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  constexpr bool Full() const { return length_ == Capacity; }
  constexpr char operator[](std::size_t i) const { return chars_[i]; }
  constexpr std::string_view View() const { return {chars_, length_}; }

  constexpr void Clear() { length_ = 0; }
  // Appends c, or drops it when the string is full; true when it was kept.
  constexpr bool Append(char c) {
    if (length_ == Capacity) return false;
    chars_[length_++] = c;
    return true;
  }
  constexpr void Append(std::string_view text) {
    for (char c : text) {
      if (!Append(c)) break;
    }
  }
  // Keeps the first n characters (all of them when there are fewer).
  constexpr void Truncate(std::size_t n) {
    if (n < length_) length_ = static_cast<unsigned char>(n);
  }

  friend constexpr bool operator==(const ShortString& a, const ShortString& b) {
    return a.View() == b.View();
  }
  friend constexpr bool operator==(const ShortString& a, std::string_view b) {
    return a.View() == b;
  }

 private:
  unsigned char length_ = 0;
  char chars_[Capacity] = {};
};

}  // namespace platform
