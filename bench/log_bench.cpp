// What --log adds to each reading before its first key: the line built from
// the local time and the value, and its one write(2) with O_APPEND to a file
// on the build's own disk, through the program's Linux log backend.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "app/reading_log.h"
#include "platform/linux/log/posix_log_file.h"

namespace {

void LogOneReading(benchmark::State& state) {
  char folder[] = "/tmp/zym-log-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = std::string(folder) + "/readings.csv";
  platform::linux_backend::PosixLogFile log;
  std::string reason;
  if (!log.Open(path, &reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(log.AppendLine(ZYMUSB::LogLine(log.Now(), "1,23"), &reason));
  }
  unlink(path.c_str());
  rmdir(folder);
}

BENCHMARK(LogOneReading)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
