// The window that receives the typed readings: it takes the foreground and
// appends every character message it gets to a file, Enter as a line break.
// Once it is the foreground window with the keyboard focus it writes "<file>.ready".
// It takes the foreground back whenever it loses it; with --once it takes it
// only until it has it, and then leaves it to the user, as a program does.
//   zym-target.exe FILE [--once]
#include <cstdio>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

std::FILE* received = nullptr;
std::string readyPath;
std::string shown;
bool once = false;

void MarkReady() {
  static bool done = false;
  if (done) return;
  done = true;
  if (std::FILE* f = std::fopen(readyPath.c_str(), "w")) std::fclose(f);
}

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR: {
      const char c = static_cast<char>(wParam) == '\r' ? '\n' : static_cast<char>(wParam);
      std::fputc(c, received);
      std::fflush(received);
      shown += c;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    }
    case WM_PAINT: {
      // Shows what arrived, for a person looking at the screen.
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT r;
      GetClientRect(window, &r);
      InflateRect(&r, -4, -4);
      DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &r, DT_LEFT);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_TIMER:
      // Ready only when it really is the foreground window with the focus.
      if (GetForegroundWindow() == window && GetFocus() == window) {
        MarkReady();
        if (once) KillTimer(window, 1);
      } else {
        SetForegroundWindow(window);
        SetFocus(window);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  once = argc == 3 && std::string(argv[2]) == "--once";
  if (argc != 2 && !once) {
    std::fprintf(stderr, "usage: zym-target FILE [--once]\n");
    return 2;
  }
  received = std::fopen(argv[1], "ab");
  if (received == nullptr) return 2;
  readyPath = std::string(argv[1]) + ".ready";

  WNDCLASSA wc{};
  wc.lpfnWndProc = TargetProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = "ZymTestTarget";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "ZymTestTarget", "zym-target", WS_OVERLAPPEDWINDOW, 10, 10, 300,
                                200, nullptr, nullptr, wc.hInstance, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  SetFocus(window);
  SetTimer(window, 1, 50, nullptr);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
