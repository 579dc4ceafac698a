// What the user chooses, in layers, lowest first: the built-in defaults, the
// machine's defaults, the user's saved settings, the command line. The files
// come through the settings seam (platform/settings_store.h); everything
// here runs on the main thread.
#pragma once

#include <string>

#include "app/options.h"

namespace ZYMUSB {

// Reads the machine's and the user's file and sets ProgramOptions to the
// layers with the command line on top. A file that cannot be read, or a line
// of it, is named in one line on standard error and the layer below holds for
// what it would have set; a key string is checked as the command line's are.
// Never refuses to start, and never writes a file.
void LoadSettings(const Options& commandLine);

// The built-in defaults with the machine's defaults and the user's saved
// settings on top: what the settings dialog shows and saves.
Options SavedSettings();

// The options the command line fixes for this run (Options::given).
unsigned CommandLineOptions();

// The command line's options themselves.
const Options& CommandLineValues();

// The user's file as the system names it; empty without one.
std::string SettingsPath();

// Saves saved as the user's settings: each option that differs from the
// machine's defaults, or that the user's file named before, is written.
// "" when written, else why not (the old file is then unchanged). On
// success the saved settings are these, and ProgramOptions too, with the
// command line on top.
std::string SaveSettings(const Options& saved);

// No layers but the built-in ones (a test's fresh start).
void ClearSettings();

}  // namespace ZYMUSB
