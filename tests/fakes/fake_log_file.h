// A log for tests: keeps every line appended, stamps them with a time the
// test sets, and fails an open or the next appends when told. Given a count
// of the key events sent so far, it notes that count beside each line, so
// that a test can tell what was typed before the line was on record.
// Constructing one installs it as platform::Log().
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/log_file.h"

namespace fakes {

// The fakes stand in for the platform's seams and speak its types.
using namespace platform;

class FakeLogFile : public LogFile {
 public:
  FakeLogFile();
  ~FakeLogFile() override;

  bool Open(const std::string& path, std::string* reason) override;
  bool AppendLine(std::string_view line, std::string* reason) override;
  LocalTime Now() override { return now; }

  LocalTime now;
  std::string openFailure;                      // non-empty: Open fails with this reason
  int appendFailures = 0;                       // this many appends fail from now on
  std::vector<std::string> opened;              // the paths, each time one is opened
  std::vector<std::string> lines;               // the lines appended, without their line end
  std::function<std::size_t()> countKeyEvents;  // the key events sent so far
  std::vector<std::size_t> keyEventsAtAppend;   // its answer as each of lines was appended
};

}  // namespace fakes
