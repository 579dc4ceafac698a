/*
 * Implements the Windows settings store. The constructor builds the machine defaults path, the
 * user settings path and the Startup shortcut path from the ProgramData and APPDATA environment
 * variables, and leaves a path empty when its variable is unset or too long. Reads refuse files
 * over one mebibyte and tell a missing file apart from a failing one. Writes first create any
 * missing folders, then write a per-process temporary file beside the target and move it over the
 * target. Paths travel as ANSI code-page strings and are widened for each wide-character call.
 * Failures come back as text through the caller's reason string.
 */
#include "platform/win32/settings_store_win32.h"

#include "platform/win32/windows_api.h"
// windows.h first: the shell's headers build on it.
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace platform::win32_backend {
namespace {

// The size limit is checked before any byte is read, so an oversized file is refused rather than
// loaded.
constexpr DWORD MaxFileSize = 1 << 20;

std::wstring Wide(const std::string& text, UINT codePage) {
  if (text.empty()) return {};
  // The first call, with no buffer, returns the number of wide characters needed, and the second
  // call fills a string of exactly that size. Empty input returns before this point, because a
  // zero length is not valid input to the call.
  const int n =
      MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                      nullptr, nullptr);
  return text;
}

std::wstring W(const std::string& path) {
  return Wide(path, CP_ACP);
}

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  // The system allocates the buffer, and LocalFree releases it below.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n > 0 && text != nullptr ? std::wstring(text, n) : L"";
  if (text != nullptr) LocalFree(text);
  // Trailing newlines, spaces and the final period are stripped so the text can follow a colon. If
  // no text is left, the result is "error N", for example "error 1234".
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : Narrow(message, CP_UTF8);
}

std::string Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH);
  // A return of MAX_PATH or more is the size the value would need, so a value that does not fit
  // counts as unset.
  return n > 0 && n < MAX_PATH ? Narrow(std::wstring(value, n), CP_ACP) : "";
}

std::string Folder(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  // "C:\a\b.ini" gives "C:\a". A name without a separator lies in ".".
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool MakeFolders(const std::string& folder, std::string* reason) {
  // An existing entry succeeds only if it is a directory. A plain file with that name returns
  // false and leaves reason unset.
  const DWORD attributes = GetFileAttributesW(W(folder).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // Parents are made first. The recursion ends at the first ancestor that exists.
  if (Folder(folder) != folder && !MakeFolders(Folder(folder), reason)) return false;
  // A folder that appeared between the check and the create counts as made.
  if (!CreateDirectoryW(W(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    *reason = folder + ": " + SystemMessage(GetLastError());
    return false;
  }
  return true;
}

// The program's own path, for the shortcut.
std::wstring ProgramPath() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

}  // namespace

Win32SettingsStore::Win32SettingsStore() {
  // An unset variable leaves its path empty. The shortcut path depends on APPDATA, so it is empty
  // whenever the user path is.
  if (const std::string data = Environment(L"ProgramData"); !data.empty())
    machinePath_ = data + "\\zym-usb\\zym-usb.ini";
  if (const std::string roaming = Environment(L"APPDATA"); !roaming.empty()) {
    userPath_ = roaming + "\\zym-usb\\zym-usb.ini";
    startupPath_ = roaming + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\zym-usb.lnk";
  }
}

std::string Win32SettingsStore::Utf8FromPath(const std::string& path) {
  // The conversion goes from ANSI through UTF-16 to UTF-8.
  return Narrow(W(path), CP_UTF8);
}

std::string Win32SettingsStore::PathFromUtf8(const std::string& utf8) {
  // Characters with no ANSI form become the system's default character.
  return Narrow(Wide(utf8, CP_UTF8), CP_ACP);
}

FileRead Win32SettingsStore::ReadFile(const std::string& path, std::string* content,
                                      std::string* reason) {
  // Sharing write access lets the file be read while another process has it open for writing.
  const HANDLE file = CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A missing file or missing folder returns Missing and leaves reason unset.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileRead::Missing;
    *reason = SystemMessage(error);
    return FileRead::Failed;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size) || size.QuadPart > MaxFileSize) {
    *reason = "larger than 1 MiB, not a settings file";
    CloseHandle(file);
    return FileRead::Failed;
  }
  content->assign(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  const BOOL ok =
      ::ReadFile(file, content->data(), static_cast<DWORD>(content->size()), &read, nullptr);
  // The error is taken before CloseHandle, which could overwrite it.
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) {
    *reason = SystemMessage(error);
    return FileRead::Failed;
  }
  // If the file shrank after its size was read, the content is trimmed to the bytes that arrived.
  content->resize(read);
  return FileRead::Read;
}

bool Win32SettingsStore::WriteFileAtomically(const std::string& path, std::string_view content,
                                             std::string* reason) {
  if (!MakeFolders(Folder(path), reason)) return false;
  const std::wstring target = W(path);
  // For example "zym-usb.ini.4242.tmp". It sits in the target's own folder, and each process uses
  // its own name.
  const std::wstring temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = SystemMessage(GetLastError());
    return false;
  }
  DWORD written = 0;
  // A short write counts as failure. The flush puts the data on disk before the rename exposes it.
  const BOOL ok =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
      written == content.size() && FlushFileBuffers(file);
  // A short write can leave the last error at zero, so ERROR_DISK_FULL is reported instead.
  const DWORD error = ok ? ERROR_SUCCESS : (GetLastError() ? GetLastError() : ERROR_DISK_FULL);
  CloseHandle(file);
  // The replace happens in one step, so readers see either the old contents or the new. On any
  // failure the temporary file is deleted.
  if (!ok || !MoveFileExW(temporary.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    *reason = SystemMessage(ok ? GetLastError() : error);
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

bool Win32SettingsStore::StartsAtLogin() {
  // The start-at-login state is simply whether the shortcut file exists.
  return !startupPath_.empty() &&
         GetFileAttributesW(W(startupPath_).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32SettingsStore::SetStartAtLogin(bool on, std::string* reason) {
  if (startupPath_.empty()) {
    *reason = "APPDATA is not set";
    return false;
  }
  if (!on) {
    // Removing a shortcut that is already absent counts as success.
    if (DeleteFileW(W(startupPath_).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    *reason = SystemMessage(GetLastError());
    return false;
  }
  // An existing shortcut is left unchanged.
  if (StartsAtLogin()) return true;
  if (!MakeFolders(Folder(startupPath_), reason)) return false;
  // COM is uninitialised below only if this call succeeded, which includes S_FALSE when COM was
  // already set up on the thread.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link));
  if (SUCCEEDED(hr)) {
    const std::wstring program = ProgramPath();
    link->SetPath(program.c_str());
    // The working folder is the program's own folder.
    link->SetWorkingDirectory(W(Folder(Narrow(program, CP_ACP))).c_str());
    // The saved settings hold the options: the shortcut carries none.
    link->SetArguments(L"");
    link->SetDescription(L"ZYM --> USB");
    IPersistFile* file = nullptr;
    hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
      hr = file->Save(W(startupPath_).c_str(), TRUE);
      file->Release();
    }
    link->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();
  if (FAILED(hr)) {
    *reason = SystemMessage(static_cast<DWORD>(hr));
    return false;
  }
  return true;
}

}  // namespace platform::win32_backend
