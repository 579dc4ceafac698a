// The uinput output's pacing, measured: key events written to a memory file in
// place of /dev/uinput as fast as the output lets them go. A burst of 24 goes
// out at once, the 25th waits for the window (50 ms) to pass, and a long run
// settles at 24 key events a window; the kernel keeps 64 events (32 key events
// with their reports) per reader.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "platform/linux/keyboard/uinput/uinput_output.h"

namespace {

void UinputPacing(benchmark::State& state) {
  const auto keyEvents = state.range(0);
  for (auto _ : state) {
    const int fd = memfd_create("uinput", MFD_CLOEXEC);
    std::string error;
    auto output = platform::linux_backend::UinputOutput::OnDescriptor(
        fd, [](int, unsigned long, unsigned long) { return 0; }, &error);
    for (int64_t i = 0; i < keyEvents; ++i) output->Key(38, i % 2 == 0);  // "a"
    state.PauseTiming();
    output.reset();  // closes the file
    state.ResumeTiming();
  }
  state.counters["key_events_per_s"] = benchmark::Counter(
      static_cast<double>(keyEvents), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(UinputPacing)->Arg(24)->Arg(25)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
