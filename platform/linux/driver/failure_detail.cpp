#include "platform/linux/driver/failure_detail.h"

#include <cstdarg>
#include <cstdio>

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
  std::vsnprintf(detail, sizeof detail, format, args);
  va_end(args);
}

const char* FailureDetail() {
  return detail;
}

}  // namespace platform::linux_backend
