// Reads a shortcut (.lnk) as the shell does: prints key=value lines in UTF-8
// for the cases.
//
//   zym-shortcut read LNK     target=, arguments=, working_dir=, icon=
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h first: these build on it.
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

int Read(const wchar_t* path) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    std::fprintf(stderr, "zym-shortcut: no IShellLinkW\n");
    return 1;
  }
  IPersistFile* file = nullptr;
  link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (file == nullptr || FAILED(file->Load(path, STGM_READ))) {
    std::fprintf(stderr, "zym-shortcut: cannot load %s\n", Utf8(path).c_str());
    return 1;
  }
  wchar_t text[MAX_PATH * 4] = L"";
  int icon = 0;
  link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  std::printf("target=%s\n", Utf8(text).c_str());
  text[0] = 0;
  link->GetArguments(text, sizeof text / sizeof text[0]);
  std::printf("arguments=%s\n", Utf8(text).c_str());
  text[0] = 0;
  link->GetWorkingDirectory(text, MAX_PATH);
  std::printf("working_dir=%s\n", Utf8(text).c_str());
  text[0] = 0;
  link->GetIconLocation(text, MAX_PATH, &icon);
  std::printf("icon=%s,%d\n", Utf8(text).c_str(), icon);
  file->Release();
  link->Release();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"read" && argc == 3) return Read(argv[2]);
  std::fprintf(stderr, "usage: zym-shortcut read LNK\n");
  return 2;
}
