// The cause and the mend of the last failing call of the tty backend, for the
// second line of the failure report's box and its standard-error line. Kept per thread: the report
// runs on the thread whose call failed.
#pragma once

#include <string>

namespace platform::linux_backend {

void ClearFailureDetail();
// printf-style, in UTF-8 (the system's messages and paths are); kept in the
// program's code page. The text is cut at a few hundred characters.
void SetFailureDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* FailureDetail();
// Puts back a detail that FailureDetail gave earlier, as it was.
void RestoreFailureDetail(const std::string& kept);

}  // namespace platform::linux_backend
