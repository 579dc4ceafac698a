// The line as the benchmarks' own readers set it up: raw, 4800 baud 8N1, no
// flow control, reads that never wait, and nothing left from before.
#pragma once

namespace bench {

// Opens the terminal for reading and writing without making it the
// controlling one; -1 with errno on failure.
int OpenLine(const char* path);

}  // namespace bench
