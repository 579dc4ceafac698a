/*
 * Simulates the driver's one device as the global Device, configured from ZYM_STANDIN_ environment
 * variables. Log runs the configuration on its first call. The variables set the description, the
 * listed cables, a claims folder, the chunk size, the pacing interval, the end-of-file mode, an
 * unplugged marker file, the fail rules and an append-mode log. Injected counts each call kind and
 * asks the fail rules for a status. Arrive moves at most one chunk of input into the queue per
 * interval.
 */
#include "device.h"

#include <cstdarg>
#include <cstdlib>

namespace sim {

Device device;

namespace {
// Only Configure sets this. Until then, Log configures on its first use.
bool configured = false;
constexpr size_t kQueueLimit = 1 << 20;
}  // namespace

std::string Environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

// "A1=ZYM / USB;B2=ZYM / USB=taken;C3=FT232R USB UART"
std::vector<Listed> ParseListed(const std::string& text) {
  // Entries without "=" are skipped. "B2=ZYM / USB=taken" gives serial B2, description "ZYM / USB"
  // and taken set to true. Empty text gives no cables.
  std::vector<Listed> listed;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    Listed cable;
    cable.serial = entry.substr(0, equals);
    cable.description = entry.substr(equals + 1);
    if (const size_t mark = cable.description.find('='); mark != std::string::npos) {
      cable.taken = cable.description.substr(mark + 1) == "taken";
      cable.description.erase(mark);
    }
    listed.push_back(cable);
  }
  return listed;
}

void Configure() {
  device.description = Environment("ZYM_STANDIN_DESCRIPTION", "ZYM / USB");
  device.listed = ParseListed(Environment("ZYM_STANDIN_DEVICES"));
  device.claims = Environment("ZYM_STANDIN_CLAIMS");
  const long chunk = std::strtol(Environment("ZYM_STANDIN_CHUNK", "64").c_str(), nullptr, 10);
  // A zero, negative or unparsable chunk size falls back to 64. An unparsable interval becomes 0,
  // which means no pacing.
  device.chunk = chunk > 0 ? static_cast<size_t>(chunk) : 64;
  device.interval = std::chrono::milliseconds(
      std::strtol(Environment("ZYM_STANDIN_INTERVAL_MS", "0").c_str(), nullptr, 10));
  device.eofIsIoError = Environment("ZYM_STANDIN_EOF") == "io";
  device.unpluggedFile = Environment("ZYM_STANDIN_UNPLUGGED");
  device.failRules = ParseFailRules(Environment("ZYM_STANDIN_FAIL"));
  // Closing the previous log lets Configure run again without leaking the file.
  if (device.log != nullptr) std::fclose(device.log);
  const std::string log = Environment("ZYM_STANDIN_LOG");
  device.log = log.empty() ? nullptr : std::fopen(log.c_str(), "a");
  configured = true;
}

void Log(const char* format, ...) {
  if (!configured) Configure();
  if (device.log == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(device.log, format, args);
  va_end(args);
  std::fputc('\n', device.log);
  std::fflush(device.log);
}

platform::FT_STATUS Injected(Call call) {
  // The counter is incremented first, so the first call of a kind is number 1.
  return StatusFor(device.failRules, call, ++device.calls[call]);
}

bool Valid(platform::FT_HANDLE handle) {
  return handle == &device && device.open;
}

bool TakenElsewhere(const Listed& cable) {
  if (cable.taken) return true;
  // The cable this device holds open is not taken elsewhere. Any other cable is probed by taking
  // its claim and dropping it again.
  if (device.claims.empty() || (device.open && cable.serial == device.serial)) return false;
  void* claim = TakeClaim(device.claims + "/" + cable.serial);
  if (claim == nullptr) return true;
  DropClaim(claim);
  return false;
}

bool CableOut() {
  return !device.unpluggedFile.empty() && FileExists(device.unpluggedFile);
}

void Arrive() {
  // Nothing is pulled once the queue holds kQueueLimit bytes.
  if (device.queue.size() >= kQueueLimit) return;
  const auto now = std::chrono::steady_clock::now();
  if (device.interval.count() > 0 && device.lastChunk && now - *device.lastChunk < device.interval)
    return;
  const size_t before = device.queue.size();
  device.input.Pull(&device.queue, device.chunk);
  // lastChunk moves only when bytes arrived, so an empty pull does not delay the next one.
  if (device.queue.size() != before) device.lastChunk = now;
}

}  // namespace sim
