#include "platform/linux/driver/failure_detail.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/windows_1252.h"

namespace platform::linux_backend {
namespace {
thread_local char detail[512];
}

void ClearFailureDetail() {
  detail[0] = '\0';
}

void SetFailureDetail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char utf8[sizeof detail];
  std::vsnprintf(utf8, sizeof utf8, format, args);
  va_end(args);
  // The detail is shown in the box, whose texts are in the program's code page.
  const std::string text = Ansi(utf8);
  std::snprintf(detail, sizeof detail, "%s", text.c_str());
}

void RestoreFailureDetail(const std::string& kept) {
  std::snprintf(detail, sizeof detail, "%s", kept.c_str());
}

const char* FailureDetail() {
  return detail;
}

}  // namespace platform::linux_backend
