/*
 * Keeps the log in use in one pointer, null until SetLog.
 */
#include "platform/log_file.h"

namespace platform {
namespace {
LogFile* current = nullptr;
}

LogFile* Log() {
  return current;
}

void SetLog(LogFile* log) {
  current = log;
}

}  // namespace platform
