// A Unicode window that receives the typed readings: every character message
// it gets (WM_CHAR, UTF-16, whether from a key or from the Unicode character
// input) is appended to a file in UTF-8, Enter as a line break. Once it is the
// foreground window with the keyboard focus it writes "<file>.ready".
// (Wine 8.0's EDIT control faults on some characters, U+02DC among them, so
// the window takes the characters itself.)
//   zym-unicode-target.exe FILE
#include <cstdio>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

std::FILE* received = nullptr;
std::wstring readyPath;

void Append(wchar_t c) {
  char utf8[8];
  const int n = WideCharToMultiByte(CP_UTF8, 0, &c, 1, utf8, sizeof utf8, nullptr, nullptr);
  if (n > 0) std::fwrite(utf8, 1, static_cast<size_t>(n), received);
  std::fflush(received);
}

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      Append(wParam == L'\r' ? L'\n' : static_cast<wchar_t>(wParam));
      return 0;
    case WM_TIMER: {
      static bool ready = false;
      if (GetForegroundWindow() == window && GetFocus() == window) {
        if (!ready) {
          ready = true;
          if (std::FILE* f = _wfopen(readyPath.c_str(), L"w")) std::fclose(f);
        }
      } else {
        SetForegroundWindow(window);
        SetFocus(window);
      }
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zym-unicode-target FILE\n");
    return 2;
  }
  received = _wfopen(argv[1], L"ab");
  if (received == nullptr) return 2;
  readyPath = std::wstring(argv[1]) + L".ready";

  WNDCLASSW wc{};
  wc.lpfnWndProc = TargetProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = L"ZymTestUnicodeTarget";
  RegisterClassW(&wc);
  HWND window =
      CreateWindowExW(0, L"ZymTestUnicodeTarget", L"zym-unicode-target", WS_OVERLAPPEDWINDOW, 10,
                      10, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  SetFocus(window);
  SetTimer(window, 1, 50, nullptr);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
