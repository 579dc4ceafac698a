/*
 * Keeps the three option layers, read from the settings store and the command line, and derives
 * ProgramOptions from them with the command line on top. LoadSettings fills the layers, and
 * SaveSettings compares against the machine layer and rewrites the user layer. Faults found while
 * reading go to standard error. They never stop the program and drop only the option they concern.
 */
#include "app/settings.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/settings_file.h"
#include "platform/settings_store.h"

namespace ZYMUSB {
namespace {

Options machine;      // the machine's defaults, as read
Options user;         // the user's saved settings, as read or last saved
Options commandLine;  // this run's command line

// These are the options whose values are key strings, checked after parsing.
constexpr OptionBit KeyOptions[] = {OptionBefore, OptionAfter};

// Reads one file into a layer; its faults on one line of standard error.
Options ReadLayer(platform::SettingsStore& store, const std::string& path) {
  Options layer;
  if (path.empty()) return layer;
  std::string content, reason;
  switch (store.ReadFile(path, &content, &reason)) {
    case platform::FileRead::Missing:
      return layer;
    case platform::FileRead::Failed:
      std::fprintf(stderr, "zym-usb: %s cannot be read (%s); the defaults hold\n",
                   store.Utf8FromPath(path).c_str(), reason.c_str());
      std::fflush(stderr);
      return layer;
    case platform::FileRead::Read:
      break;
  }
  ParsedSettings parsed = ParseSettings(content);
  // A key string the keyboard in use cannot type, or that SendKeys would
  // refuse, is a fault of its line like any other.
  for (const OptionBit bit : KeyOptions) {
    if ((parsed.options.given & bit) == 0) continue;
    const std::string& keys = bit == OptionBefore ? parsed.options.before : parsed.options.after;
    const std::string problem = CheckKeyStringOption(keys);
    if (problem.empty()) continue;
    parsed.faults.push_back({parsed.lineOf[OptionIndex(bit)],
                             std::string(SettingName(bit)) + " \"" + keys + "\": " + problem});
    // Clearing the bit makes the merge fall through to the layer below for this option.
    parsed.options.given &= ~bit;
  }
  if (!parsed.faults.empty()) {
    std::string line = "zym-usb: " + store.Utf8FromPath(path) + ":";
    // In the order of the file.
    std::vector<SettingsFault>& faults = parsed.faults;
    // The sort is stable, so two faults of one line keep the order in which they were found.
    std::stable_sort(
        faults.begin(), faults.end(),
        [](const SettingsFault& a, const SettingsFault& b) { return a.line < b.line; });
    const char* separator = " ";
    for (const SettingsFault& fault : faults) {
      line += separator + ("line " + std::to_string(fault.line) + ": " + fault.what);
      separator = "; ";
    }
    line += faults.size() == 1 ? "; the default holds for it" : "; the defaults hold for these";
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }
  // The file holds the path as UTF-8; the layer keeps it as the system names it.
  if ((parsed.options.given & OptionLog) != 0)
    parsed.options.logPath = store.PathFromUtf8(parsed.options.logPath);
  return parsed.options;
}

Options Effective() {
  return MergeOptions(SavedSettings(), commandLine);
}

}  // namespace

void LoadSettings(const Options& line) {
  commandLine = line;
  machine = Options{};
  user = Options{};
  // Without a store, both file layers stay empty and only the built-in defaults and the command
  // line count.
  if (platform::SettingsStore* store = platform::Settings(); store != nullptr) {
    machine = ReadLayer(*store, store->MachineDefaultsPath());
    user = ReadLayer(*store, store->UserSettingsPath());
  }
  ProgramOptions = Effective();
  // The command line's given says what it named twice, as before.
  ProgramOptions.given = commandLine.given;
}

Options SavedSettings() {
  Options saved = MergeOptions(MergeOptions(Options{}, machine), user);
  // given is cleared, so the merged result names no option as given.
  saved.given = 0;
  return saved;
}

unsigned CommandLineOptions() {
  return commandLine.given;
}

const Options& CommandLineValues() {
  return commandLine;
}

std::string SettingsPath() {
  platform::SettingsStore* store = platform::Settings();
  return store == nullptr ? "" : store->UserSettingsPath();
}

std::string SaveSettings(const Options& saved) {
  platform::SettingsStore* store = platform::Settings();
  const std::string path = store == nullptr ? "" : store->UserSettingsPath();
  if (path.empty()) return "there is no folder for the settings (HOME is not set)";
  const Options below = MergeOptions(Options{}, machine);
  Options written = saved;
  // An option the user's file named before stays written even when it now equals the machine's
  // default; one it did not name is added only when it differs. For example, with the machine at
  // after={TAB}, saved after={TAB}, and no after in the user's file, after is not written.
  written.given = user.given;
  if (saved.before != below.before) written.given |= OptionBefore;
  if (saved.after != below.after) written.given |= OptionAfter;
  if (saved.logPath != below.logPath) written.given |= OptionLog;
  if (saved.decimalPoint != below.decimalPoint) written.given |= OptionDecimalPoint;
  if (saved.reconnect != below.reconnect) written.given |= OptionReconnect;
  Options asText = written;
  // Only the text copy carries the UTF-8 path; the layer keeps the system's form.
  asText.logPath = store->Utf8FromPath(written.logPath);
  std::string reason;
  if (!store->WriteFileAtomically(path, FormatSettings(asText, store->LineEnd()), &reason))
    return reason;
  // The layer and ProgramOptions change only after the file has been written.
  user = written;
  ProgramOptions = Effective();
  ProgramOptions.given = commandLine.given;
  return "";
}

void ClearSettings() {
  machine = user = commandLine = Options{};
}

}  // namespace ZYMUSB
