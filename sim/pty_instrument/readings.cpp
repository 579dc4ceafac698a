#include "sim/pty_instrument/readings.h"

namespace sim {

std::uint64_t Random::Next() {  // splitmix64
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

namespace {

std::string GarbageLine(Random& random) {
  std::string line;
  const std::uint32_t length = random.Below(40);
  for (std::uint32_t i = 0; i < length; ++i) {
    char byte;
    do {
      byte = static_cast<char>(random.Below(256));
    } while (byte == '\r' || byte == '\n' || (i == 1 && byte == ','));
    line += byte;
  }
  return line + "\r\n";
}

}  // namespace

std::string Readings::Next() {
  // A random walk of up to 0.15 m/s a step, kept within 0,00 to 9,99.
  hundredths_ += static_cast<int>(values_.Below(31)) - 15;
  if (hundredths_ < 0) hundredths_ = -hundredths_;
  if (hundredths_ > 999) hundredths_ = 1998 - hundredths_;
  const std::string value = std::to_string(hundredths_ / 100) + "," +
                            std::to_string(hundredths_ / 10 % 10) +
                            std::to_string(hundredths_ % 10);

  std::string bytes;
  const bool noisy = noise_ > 0 && noiseRandom_.Unit() < noise_;
  if (noisy) bytes += GarbageLine(noiseRandom_);
  for (char c : value) {
    bytes += c;
    if (noisy && noiseRandom_.Below(3) == 0) bytes += '\n';
  }
  return bytes + "\r\n";
}

}  // namespace sim
