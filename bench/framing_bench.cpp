// Throughput of the reader and the hand-off: a stream of readings served by
// the scripted driver, polled, read and framed by the real reader thread, each
// line handed to the main thread through the synchronous call and typed by
// SendKeys over a keyboard that discards every event. Characters per second
// of cable data is the figure, for 1 KB and 1 MB of it; the hand-off of every
// line, with its two thread switches, is part of the cost.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>

#include "app/zym_usb.h"
#include "device/d2xx_unit.h"
#include "platform/keyboard.h"
#include "tests/fakes/fake_application.h"
#include "tests/fakes/recording_keyboard.h"
#include "tests/fakes/scripted_driver.h"

namespace {

// Readings as the instrument sends them, CR LF after each; whole lines only.
std::string Readings(std::size_t size) {
  std::string bytes;
  for (unsigned i = 0; bytes.size() + 6 <= size; ++i) {
    char line[8];
    std::snprintf(line, sizeof line, "%u,%02u\r\n", i % 10, (i * 37) % 100);
    bytes += line;
  }
  return bytes;
}

void FramingAndHandOff(benchmark::State& state) {
  fakes::FakeApplication app;
  fakes::ScriptedDriver driver;
  fakes::NullKeyboard keyboard;
  platform::SetKeyboard(&keyboard);
  D2XXUnit::DeviceHandle = fakes::ScriptedDriver::kHandle;
  ZYMUSB::LineBuffer.Clear();
  app.CreateForm(ZYMUSB::Form1Description, ZYMUSB::CreateForm1);
  ZYMUSB::TUSBThread& reader = *ZYMUSB::Form1->USBThread;

  const std::string bytes = Readings(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    driver.AddChunk(bytes);
    // Serves the hand-offs until the reader has framed everything and waits idle.
    while (driver.IdleWaits() == 0) {
      app.RunPendingSyncCalls();
      std::this_thread::yield();
    }
  }
  const auto chars = static_cast<double>(bytes.size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  state.counters["lines"] = chars / 6;
  state.counters["chars/s"] =
      benchmark::Counter(chars, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns/char"] = benchmark::Counter(
      chars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);

  reader.Terminate();
  driver.ReleaseWaits();
  while (!reader.Finished()) {
    app.RunPendingSyncCalls();
    std::this_thread::yield();
  }
  delete ZYMUSB::Form1->USBThread;
  delete ZYMUSB::Form1;
  ZYMUSB::Form1 = nullptr;
  platform::SetKeyboard(nullptr);
}

BENCHMARK(FramingAndHandOff)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
