/*
 * Installs itself as the log for its lifetime. Open and AppendLine fail as the public fields
 * direct; otherwise they record the path or the line.
 */
#include "tests/fakes/fake_log_file.h"

namespace fakes {

FakeLogFile::FakeLogFile() {
  SetLog(this);
}

FakeLogFile::~FakeLogFile() {
  SetLog(nullptr);
}

bool FakeLogFile::Open(const std::string& path, std::string* reason) {
  if (!openFailure.empty()) {
    *reason = openFailure;
    return false;
  }
  opened.push_back(path);
  return true;
}

bool FakeLogFile::AppendLine(std::string_view line, std::string* reason) {
  // Each failing append uses up one of appendFailures, and its line is neither kept nor counted.
  if (appendFailures > 0) {
    --appendFailures;
    *reason = "No space left on device";
    return false;
  }
  lines.emplace_back(line);
  if (countKeyEvents) keyEventsAtAppend.push_back(countKeyEvents());
  return true;
}

}  // namespace fakes
