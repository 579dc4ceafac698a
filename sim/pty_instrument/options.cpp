#include "sim/pty_instrument/options.h"

#include <cstdlib>
#include <cstring>

namespace sim {
namespace {

bool ToLong(const char* text, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return *text != '\0' && *end == '\0' && *value >= 0;
}

bool ToDouble(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  return *text != '\0' && *end == '\0' && *value >= 0;
}

}  // namespace

const char* UsageText() {
  return "usage: zym-sim [options]\n"
         "A simulated ZYM instrument on a pseudo-terminal. The first line on standard\n"
         "output is the terminal's path, to be opened like the cable's serial port\n"
         "(zym-usb --device PATH). Readings such as 2,47 end in CR LF.\n"
         "\n"
         "  --rate R        readings per second (default 5; 0: back to back); with\n"
         "                  --file given, the lines of the file per second\n"
         "  --count N       readings to play (default 0: endless)\n"
         "  --seed S        seed of the built-in sequence and the noise (default 1)\n"
         "  --file PATH     play the raw bytes of PATH instead ('-': standard input)\n"
         "  --no-pacing     send at once instead of at 4800 baud 8N1 (2.08 ms a byte)\n"
         "  --noise P       chance per reading (0..1) of a garbage line before it and\n"
         "                  stray line feeds in it; the readings themselves stay intact\n"
         "  --pull-after N  pull the cable (close the line) after N readings\n"
         "  --wait-open     play only once a program has opened the terminal and emptied\n"
         "                  its receive queue (tcflush, as zym-usb's start-up purge)\n"
         "  --settle-ms MS  with --wait-open, pause this long after that before playing\n"
         "                  (default 0): time to click into a field, a start-up to pass\n"
         "  --drain-ms MS   before closing the line, give the reader this long (default 300)\n"
         "  --hold          after the last reading keep the line open until the reader\n"
         "                  closes it (or SIGTERM) instead of closing it\n"
         "  --stamp FILE    write the CLOCK_MONOTONIC time in ns of each carriage return\n"
         "  --help          this text\n"
         "\n"
         "It ends when the readings are done (the line closes after the drain time, as\n"
         "if the cable were pulled), on SIGTERM, or when the program that had the\n"
         "terminal open closes it.\n";
}

std::string ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    const char* value = hasValue ? argv[i + 1] : "";
    auto needsValue = [&](const char* name) { return arg == name; };
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--no-pacing") {
      options->pacing = false;
    } else if (arg == "--wait-open") {
      options->waitOpen = true;
    } else if (arg == "--hold") {
      options->hold = true;
    } else if (needsValue("--rate") || needsValue("--count") || needsValue("--seed") ||
               needsValue("--file") || needsValue("--noise") || needsValue("--pull-after") ||
               needsValue("--settle-ms") || needsValue("--drain-ms") || needsValue("--stamp")) {
      if (!hasValue) return arg + " needs a value";
      ++i;
      long number = 0;
      bool ok = true;
      if (arg == "--rate") {
        ok = ToDouble(value, &options->rate);
        options->fileRate = true;
      } else if (arg == "--noise") {
        ok = ToDouble(value, &options->noise) && options->noise <= 1;
      } else if (arg == "--file") {
        options->file = value;
      } else if (arg == "--stamp") {
        options->stamp = value;
      } else {
        ok = ToLong(value, &number);
        if (arg == "--count") options->count = number;
        if (arg == "--seed") options->seed = static_cast<std::uint64_t>(number);
        if (arg == "--pull-after") options->pullAfter = number;
        if (arg == "--settle-ms") options->settleMs = number;
        if (arg == "--drain-ms") options->drainMs = number;
      }
      if (!ok) return "bad value for " + arg + ": " + value;
    } else {
      return "unknown option " + arg;
    }
  }
  return "";
}

}  // namespace sim
