// zym-sim: a simulated ZYM instrument on a pseudo-terminal, for trying
// zym-usb without the cable and for its end-to-end tests.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/pty_instrument/options.h"
#include "sim/pty_instrument/pty_line.h"
#include "sim/pty_instrument/readings.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) {
  stopRequested = 1;
}

std::int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void SleepUntilNs(std::int64_t when) {
  const timespec t{static_cast<time_t>(when / 1000000000), static_cast<long>(when % 1000000000)};
  while (!stopRequested && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
  }
}

void SleepMs(long ms) {
  SleepUntilNs(NowNs() + static_cast<std::int64_t>(ms) * 1000000);
}

// Sends bytes as the line would carry them, notes each carriage return.
class Player {
 public:
  Player(sim::PtyLine& line, const sim::Options& options, std::FILE* stamps)
      : line_(line), pacing_(options.pacing), stamps_(stamps) {}

  // Not before `when` (ns): the start of the next reading at the chosen rate.
  void NotBefore(std::int64_t when) {
    if (nextByte_ < when) nextByte_ = when;
  }

  // Stops after the carriage return that makes `stopAfterCr` carriage returns
  // in all; returns the bytes sent, or -1 if stopped or the reader left. The
  // time of a CR is noted for every CR, or only for the last one of the bytes
  // (a reading after a garbage line).
  long Send(const std::string& bytes, long stopAfterCr, bool stampEveryCr) {
    const std::size_t lastCr = bytes.rfind('\r');
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // Paced: one byte per 10 bit times at 4800 baud; otherwise up to the next CR.
      std::size_t run = 1;
      if (!pacing_) {
        const std::size_t cr = bytes.find('\r', sent);
        run = (cr == std::string::npos ? bytes.size() : cr + 1) - sent;
      }
      WaitForSlot();
      if (!line_.Write(bytes.data() + sent, run, &stopRequested)) return -1;
      sent += run;
      if (bytes[sent - 1] != '\r') continue;
      if (stamps_ != nullptr && (stampEveryCr || sent - 1 == lastCr)) {
        std::fprintf(stamps_, "%lld\n", static_cast<long long>(NowNs()));
        std::fflush(stamps_);
      }
      if (line_.ReaderLeft()) return -1;
      if (++carriageReturns_ == stopAfterCr) break;
    }
    return static_cast<long>(sent);
  }

  long CarriageReturns() const { return carriageReturns_; }

 private:
  static constexpr std::int64_t kByteNs = 10 * 1000000000LL / 4800;

  void WaitForSlot() {
    const std::int64_t now = NowNs();
    // After a wait for the reader, go on at line speed rather than in a burst.
    if (pacing_ && nextByte_ < now - kByteNs) nextByte_ = now;
    if (nextByte_ > now) SleepUntilNs(nextByte_);
    if (pacing_) nextByte_ += kByteNs;
  }

  sim::PtyLine& line_;
  bool pacing_;
  std::FILE* stamps_;
  std::int64_t nextByte_ = 0;
  long carriageReturns_ = 0;
};

enum class End { Done, Pulled, Stopped };

End PlayBuiltIn(Player& player, const sim::Options& options) {
  sim::Readings readings(options.seed, options.noise);
  const std::int64_t start = NowNs();
  for (long i = 0; options.count == 0 || i < options.count; ++i) {
    if (i == options.pullAfter) return End::Pulled;
    if (options.rate > 0)
      player.NotBefore(start + static_cast<std::int64_t>(i * 1e9 / options.rate));
    if (player.Send(readings.Next(), -1, false) < 0) return End::Stopped;
  }
  return options.count == options.pullAfter ? End::Pulled : End::Done;
}

// With --rate, the file's lines (each up to its carriage return) are played
// one to a slot, as the built-in readings are.
End PlayFileLines(Player& player, const sim::Options& options, std::FILE* file) {
  std::string bytes;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.append(buffer, n);
  const std::int64_t start = NowNs();
  long i = 0;
  for (std::size_t at = 0; at < bytes.size(); ++i) {
    const std::size_t cr = bytes.find('\r', at);
    const std::size_t end = cr == std::string::npos ? bytes.size() : cr + 1;
    player.NotBefore(start + static_cast<std::int64_t>(i * 1e9 / options.rate));
    if (player.Send(bytes.substr(at, end - at), options.pullAfter, true) < 0) return End::Stopped;
    if (player.CarriageReturns() == options.pullAfter) return End::Pulled;
    at = end;
  }
  return End::Done;
}

End PlayFile(Player& player, const sim::Options& options) {
  std::FILE* file = options.file == "-" ? stdin : std::fopen(options.file.c_str(), "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "zym-sim: cannot open %s\n", options.file.c_str());
    return End::Stopped;
  }
  if (options.pullAfter == 0) return End::Pulled;
  if (options.fileRate && options.rate > 0) return PlayFileLines(player, options, file);
  char buffer[4096];
  std::size_t n;
  // Standard input is played as it comes, so that a test can feed it in
  // parts; fread would wait for a full buffer.
  auto next = [&] {
    if (file != stdin) return std::fread(buffer, 1, sizeof buffer, file);
    // A stop signal ends the read, as it ends fread.
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  };
  while ((n = next()) > 0) {
    const long sent = player.Send(std::string(buffer, n), options.pullAfter, true);
    if (sent < 0) return End::Stopped;
    if (player.CarriageReturns() == options.pullAfter) return End::Pulled;
  }
  return End::Done;
}

}  // namespace

int main(int argc, char** argv) {
  sim::Options options;
  const std::string error = sim::ParseOptions(argc, argv, &options);
  if (!error.empty()) {
    std::fprintf(stderr, "zym-sim: %s (zym-sim --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(sim::UsageText(), stdout);
    return 0;
  }

  struct sigaction action = {};
  action.sa_handler = OnStopSignal;  // no SA_RESTART: sleeps and waits end at once
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  sim::PtyLine line;
  if (const std::string why = line.Open(); !why.empty()) {
    std::fprintf(stderr, "zym-sim: %s\n", why.c_str());
    return 1;
  }
  std::printf("%s\n", line.SlavePath().c_str());
  std::fflush(stdout);

  std::FILE* stamps = nullptr;
  if (!options.stamp.empty() && (stamps = std::fopen(options.stamp.c_str(), "w")) == nullptr) {
    std::fprintf(stderr, "zym-sim: cannot write %s\n", options.stamp.c_str());
    return 1;
  }
  // Once the reader has purged what came before: sent earlier, readings
  // would be thrown away by a reader that the machine holds up for a while
  // between its open and its purge.
  if (options.waitOpen) {
    if (!line.WaitForReader(&stopRequested) || !line.WaitForReceivePurge(&stopRequested)) return 0;
    SleepMs(options.settleMs);
  }

  Player player(line, options, stamps);
  const End end = options.file.empty() ? PlayBuiltIn(player, options) : PlayFile(player, options);
  if (end == End::Done && options.hold) {
    while (!stopRequested && !line.ReaderLeft()) SleepMs(20);
  } else if (end != End::Stopped) {
    SleepMs(options.drainMs);  // the reader's last bytes go with the hang-up otherwise
  }
  line.Close();
  if (stamps != nullptr) std::fclose(stamps);
  return 0;
}
