// A window with an edit control that receives the typed readings, as a form
// field of an application would: the control takes them through the system's
// own character handling (Unicode input included), and after every change the
// whole of its text is written to a file in UTF-8, line ends as "\n". Once the
// control has the keyboard focus it writes "<file>.ready".
//   zym-edit-target.exe FILE
#include <cstdio>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

std::wstring path;
std::wstring readyPath;
HWND edit = nullptr;

void WriteText() {
  const int length = GetWindowTextLengthW(edit);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(edit, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  std::wstring lines;
  for (wchar_t c : text) {
    if (c != L'\r') lines += c;
  }
  std::string utf8(static_cast<size_t>(lines.size()) * 3 + 1, '\0');
  const int n = WideCharToMultiByte(CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()),
                                    utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
  utf8.resize(static_cast<size_t>(n > 0 ? n : 0));
  // Written whole to a scratch file and renamed, so a reader never sees half.
  const std::wstring scratch = path + L".tmp";
  if (std::FILE* f = _wfopen(scratch.c_str(), L"wb")) {
    std::fwrite(utf8.data(), 1, utf8.size(), f);
    std::fclose(f);
    MoveFileExW(scratch.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE) WriteText();
      return 0;
    case WM_TIMER: {
      static bool ready = false;
      if (GetForegroundWindow() == window && GetFocus() == edit) {
        if (!ready) {
          ready = true;
          if (std::FILE* f = _wfopen(readyPath.c_str(), L"w")) std::fclose(f);
        }
      } else {
        SetForegroundWindow(window);
        SetFocus(edit);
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
    std::fprintf(stderr, "usage: zym-edit-target FILE\n");
    return 2;
  }
  path = argv[1];
  readyPath = path + L".ready";

  WNDCLASSW wc{};
  wc.lpfnWndProc = TargetProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = L"ZymTestEditTarget";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, L"ZymTestEditTarget", L"zym-edit-target", WS_OVERLAPPEDWINDOW,
                                10, 10, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
  edit = CreateWindowExW(
      0, L"EDIT", L"",
      WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 0, 0, 380,
      260, window, nullptr, wc.hInstance, nullptr);
  SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);  // no limit but the system's
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  SetFocus(edit);
  SetTimer(window, 1, 50, nullptr);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
