#include "platform/win32/log_file_win32.h"

#include "platform/win32/windows_api.h"

namespace platform::win32_backend {
namespace {

std::string SystemMessage(DWORD error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n > 0 && text != nullptr ? std::string(text, n) : "";
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : message;
}

ULONGLONG Ticks(const FILETIME& t) {
  return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// A full disk took part of a line: take it back, so that the file holds
// whole lines only. The append-only handle may not shorten the file.
void TakeBack(const std::string& path, DWORD written) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size) && size.QuadPart >= written) {
    size.QuadPart -= written;
    if (SetFilePointerEx(file, size, nullptr, FILE_BEGIN)) SetEndOfFile(file);
  }
  CloseHandle(file);
}

}  // namespace

bool Win32LogFile::Open(const std::string& path, std::string* reason) {
  // Appending only: every write goes to the end, however others move it.
  const HANDLE file =
      CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = SystemMessage(GetLastError());
    return false;
  }
  if (file_ != nullptr) CloseHandle(static_cast<HANDLE>(file_));
  file_ = file;
  path_ = path;
  reopen_ = false;
  return true;
}

bool Win32LogFile::AppendLine(std::string_view line, std::string* reason) {
  // A removed stick that is back: the next reading after a failure goes to
  // the file of that name again.
  if (reopen_ && !Open(path_, reason)) return false;
  std::string record(line);
  record += "\r\n";
  DWORD written = 0;
  const BOOL ok = WriteFile(static_cast<HANDLE>(file_), record.data(),
                            static_cast<DWORD>(record.size()), &written, nullptr);
  if (ok && written == record.size()) return true;
  *reason = SystemMessage(ok ? ERROR_DISK_FULL : GetLastError());
  if (written > 0) TakeBack(path_, written);
  reopen_ = true;
  return false;
}

LocalTime Win32LogFile::Now() {
  FILETIME utcTicks;
  GetSystemTimePreciseAsFileTime(&utcTicks);
  SYSTEMTIME utc, local;
  FileTimeToSystemTime(&utcTicks, &utc);
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  FILETIME localTicks;
  SystemTimeToFileTime(&local, &localTicks);
  // Both in 100 ns ticks; the local one has lost what is below a millisecond.
  const auto difference = static_cast<LONGLONG>(Ticks(localTicks) - Ticks(utcTicks));
  const LONGLONG minute = 600000000LL;
  const LONGLONG offset = (difference + (difference >= 0 ? minute / 2 : -minute / 2)) / minute;

  LocalTime t;
  t.year = local.wYear;
  t.month = local.wMonth;
  t.day = local.wDay;
  t.hour = local.wHour;
  t.minute = local.wMinute;
  t.second = local.wSecond;
  t.millisecond = local.wMilliseconds;
  t.utcOffsetMinutes = static_cast<int>(offset);
  return t;
}

}  // namespace platform::win32_backend
