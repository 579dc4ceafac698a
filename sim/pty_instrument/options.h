// The command line of zym-sim.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

struct Options {
  double rate = 5;         // readings per second; 0: back to back
  bool fileRate = false;   // --rate given: a --file is played line by line at that rate
  long count = 0;          // readings to play; 0: endless
  std::uint64_t seed = 1;  // for the built-in sequence and the noise
  std::string file;        // raw bytes to play instead; "-" for standard input
  bool pacing = true;      // as fast as 4800 baud 8N1 carries them, or at once
  double noise = 0;        // chance per reading of a garbage line and stray line feeds
  long pullAfter = -1;     // close the line after this many readings; -1: never
  bool waitOpen = false;   // play only once a program has opened the line
  long settleMs = 0;       // after that open and its purge, a pause before the readings
  long drainMs = 300;      // before closing the line, time for the reader to catch up
  bool hold = false;       // after the last reading keep the line until the reader leaves
  std::string stamp;       // file for one CLOCK_MONOTONIC time (ns) per carriage return
  bool help = false;
};

// Returns "" or the reason why the command line is wrong.
std::string ParseOptions(int argc, char** argv, Options* options);
const char* UsageText();

}  // namespace sim
