// The cause and the mend of the last failing call of the tty backend, for the
// standard-error line of the failure report. Kept per thread: the report runs
// on the thread whose call failed.
#pragma once

namespace platform::linux_backend {

void ClearFailureDetail();
// printf-style; the text is cut at a few hundred characters.
void SetFailureDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* FailureDetail();

}  // namespace platform::linux_backend
