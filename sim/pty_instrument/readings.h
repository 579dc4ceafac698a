// The built-in readings: a slowly wandering wind-speed-like value, such as
// 2,47, one per line ending in CR LF, with optional line noise around them.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// A small generator of our own, so that a seed gives the same sequence
// everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // A number in [0, bound).
  std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

 private:
  std::uint64_t state_;
};

class Readings {
 public:
  // The noise draws from its own stream, so a seed gives the same values with
  // or without noise.
  Readings(std::uint64_t seed, double noise)
      : values_(seed), noiseRandom_(seed ^ 0x6E6F697365ull), noise_(noise) {}

  // The bytes of the next reading ("2,47\r\n"). With noise, a garbage line may
  // come first (never shaped like a reading: its second byte is no comma, and
  // it holds no CR or LF) and line feeds may stand inside the reading, which the
  // receiver drops; the reading's value reaches the receiver unchanged.
  std::string Next();

 private:
  Random values_;
  Random noiseRandom_;
  double noise_;
  int hundredths_ = 250;
};

}  // namespace sim
