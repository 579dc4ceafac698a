// Throughput of the key-string interpreter by itself: SendKeys over a keyboard
// that discards every event, for strings of mixed syntax of 1 KB and 1 MB.
// Characters per second is the figure; the two sizes show that the cost per
// character does not grow with the length.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "keys/send_keys.h"
#include "platform/keyboard.h"
#include "tests/fakes/recording_keyboard.h"

namespace {

// Readings as the instrument sends them, modifiers, groups, named keys with
// and without counts, the brace escapes and one-character brace forms.
constexpr const char* MixedPiece =
    "1,23~4,56~Hello world +abc ^(xy) %f {ENTER}{TAB 2}{LEFT}{PGDN}{F12}{a 3}{{}{}}{~}"
    "{BACKSPACE}{DEL 2}(+ab)0,99~";

// Whole pieces only, so that no brace form is cut; at most size characters.
std::string MixedKeys(std::size_t size) {
  const std::string piece = MixedPiece;
  std::string keys;
  keys.reserve(size);
  while (keys.size() + piece.size() <= size) keys += piece;
  return keys;
}

void SendKeysMixed(benchmark::State& state) {
  fakes::NullKeyboard keyboard;
  platform::SetKeyboard(&keyboard);
  const std::string keys = MixedKeys(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(SendKey32::SendKeys(keys.c_str(), false));
  }
  const auto chars = static_cast<double>(keys.size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(keys.size()));
  state.counters["chars"] = chars;
  state.counters["chars/s"] =
      benchmark::Counter(chars, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns/char"] = benchmark::Counter(
      chars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  platform::SetKeyboard(nullptr);
}

BENCHMARK(SendKeysMixed)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
