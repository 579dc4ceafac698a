// Reads back what zym-usb shows, from outside, as a user's tools would see it:
// window texts and properties, the error boxes (text read, OK pressed, exit
// code), the program file's version information and icon. Prints key=value
// lines for the run script to compare.
//
//   zym-probe wait-form SECONDS      until the main form is visible (exit 1: never)
//   zym-probe windows                texts and properties of the program's windows
//   zym-probe maximize               maximises the form, prints its size, restores it
//   zym-probe minimize-restore       minimises the form, restores it from the task bar
//   zym-probe close                  closes the main form, as its close button does
//   zym-probe version EXE            the version resource
//   zym-probe icon EXE               the icon resource
//   zym-probe boxes CASES            runs each case until its error box, see RunBoxes
//   zym-probe titled TITLE           how many top-level windows have that caption
//   zym-probe keyscan CHARACTER      VkKeyScanA of the character, in hex: the layout in use
//   zym-probe activate form|target   brings zym-usb's form or the test's target to the
//                                    foreground, as the user's click does; foreground=1|0
//   zym-probe foreground TITLE       until the foreground window has that caption and
//                                    the focus inside it (10 s at most); foreground=1|0
//   zym-probe syscommand ID          chooses the entry ID (hex) of the task-bar button's
//                                    system menu, as the user's click on it does
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h first: these build on it.
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kApplicationClass[] = "ZymUsbApplication";
constexpr char kFormClass[] = "ZymUsbForm";
constexpr char kPanelClass[] = "ZymUsbPanel";
constexpr int kMessageBoxText = 0xFFFF;  // the static control of a MessageBox

std::string Text(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string ClassOf(HWND window) {
  char name[128] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

DWORD ProcessOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

// The first top-level window of the class (of the process, when pid is not 0).
HWND FindTopLevel(const std::string& className, DWORD pid, const char* caption = nullptr) {
  struct Search {
    const std::string* className;
    DWORD pid;
    const char* caption;
    HWND found;
  } search{&className, pid, caption, nullptr};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        if (ClassOf(window) != *s.className) return TRUE;
        if (s.pid != 0 && ProcessOf(window) != s.pid) return TRUE;
        if (s.caption != nullptr && Text(window) != s.caption) return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string Utf8(const wchar_t* text) {
  char out[4096] = "";
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

int ScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return ppi;
}

int WaitForm(double seconds) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  while (GetTickCount() < end) {
    HWND form = FindTopLevel(kFormClass, 0);
    if (form != nullptr && IsWindowVisible(form)) return 0;
    Sleep(20);
  }
  std::printf("no visible form\n");
  return 1;
}

// The hint texts of the tooltip control that the form owns. Its messages take
// pointers, so the records live in the program's own memory.
std::vector<std::string> HintsOf(HWND form) {
  std::vector<std::string> hints;
  HWND tip = nullptr;
  while ((tip = FindWindowExA(nullptr, tip, TOOLTIPS_CLASSA, nullptr)) != nullptr) {
    if (GetWindow(tip, GW_OWNER) == form) break;
  }
  if (tip == nullptr) return hints;
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                               ProcessOf(form));
  if (process == nullptr) return hints;
  constexpr SIZE_T kTextSize = 256;
  auto* remote = static_cast<char*>(
      VirtualAllocEx(process, nullptr, sizeof(TOOLINFOA) + kTextSize, MEM_COMMIT, PAGE_READWRITE));
  const auto count = static_cast<int>(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TOOLINFOA info{};
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    info.lpszText = remote + sizeof(TOOLINFOA);
    char text[kTextSize] = "";
    WriteProcessMemory(process, remote, &info, sizeof info, nullptr);
    WriteProcessMemory(process, remote + sizeof(TOOLINFOA), text, sizeof text, nullptr);
    if (!SendMessageA(tip, TTM_ENUMTOOLSA, i, reinterpret_cast<LPARAM>(remote))) continue;
    ReadProcessMemory(process, remote + sizeof(TOOLINFOA), text, sizeof text, nullptr);
    text[kTextSize - 1] = '\0';
    hints.emplace_back(text);
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return hints;
}

int Windows() {
  HWND app = FindTopLevel(kApplicationClass, 0);
  HWND form = FindTopLevel(kFormClass, 0);
  if (app == nullptr || form == nullptr) {
    std::printf("windows=missing\n");
    return 1;
  }
  HWND panel = FindWindowExA(form, nullptr, kPanelClass, nullptr);
  const int ppi = ScreenPixelsPerInch();
  RECT appRect, formRect, client, panelRect;
  GetWindowRect(app, &appRect);
  GetWindowRect(form, &formRect);
  GetClientRect(form, &client);
  GetClientRect(panel, &panelRect);
  const LONG style = GetWindowLongA(form, GWL_STYLE);
  const LONG panelStyle = GetWindowLongA(panel, GWL_STYLE);
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  const int formW = formRect.right - formRect.left, formH = formRect.bottom - formRect.top;

  std::printf("app_title=%s\n", Text(app).c_str());
  std::printf("form_caption=%s\n", Text(form).c_str());
  std::printf("panel_text=%s\n", Text(panel).c_str());
  std::printf("app_visible=%d\n", IsWindowVisible(app) ? 1 : 0);
  std::printf("app_size=%ldx%ld\n", appRect.right - appRect.left, appRect.bottom - appRect.top);
  std::printf("form_owner_is_app=%d\n", GetWindow(form, GW_OWNER) == app ? 1 : 0);
  std::printf("form_overlapped_window=%d\n",
              (style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW ? 1 : 0);
  std::printf("pixels_per_inch=%d\n", ppi);
  std::printf("form_size=%dx%d\n", formW, formH);
  std::printf("form_size_designed=%d\n",
              formW == MulDiv(160, ppi, 120) && formH == MulDiv(80, ppi, 120) ? 1 : 0);
  std::printf("form_centred=%d\n", std::abs(formRect.left + formW / 2 - screenW / 2) <= 1 &&
                                           std::abs(formRect.top + formH / 2 - screenH / 2) <= 1
                                       ? 1
                                       : 0);
  std::printf("panel_fills_client=%d\n",
              panel != nullptr && (panelStyle & WS_BORDER) &&
                      panelRect.right + 2 * GetSystemMetrics(SM_CXBORDER) == client.right &&
                      panelRect.bottom + 2 * GetSystemMetrics(SM_CYBORDER) == client.bottom
                  ? 1
                  : 0);
  // The windows' icons are not read here: Wine answers WM_GETICON only inside
  // the window's own process.
  for (const std::string& hint : HintsOf(form)) std::printf("hint=%s\n", hint.c_str());
  return 0;
}

int Maximize() {
  HWND form = FindTopLevel(kFormClass, 0);
  if (form == nullptr) return 1;
  ShowWindow(form, SW_MAXIMIZE);
  RECT r;
  GetWindowRect(form, &r);
  const int ppi = ScreenPixelsPerInch();
  std::printf("maximized_within_design=%d\n",
              r.right - r.left <= MulDiv(160, ppi, 120) && r.bottom - r.top <= MulDiv(80, ppi, 120)
                  ? 1
                  : 0);
  ShowWindow(form, SW_RESTORE);
  return 0;
}

// Minimises the form with its own button, then restores the program from the
// task-bar button, as a user would.
int MinimizeRestore() {
  HWND app = FindTopLevel(kApplicationClass, 0);
  HWND form = FindTopLevel(kFormClass, 0);
  if (app == nullptr || form == nullptr) return 1;
  auto until = [](auto condition) {
    for (DWORD end = GetTickCount() + 5000; GetTickCount() < end; Sleep(20)) {
      if (condition()) return true;
    }
    return false;
  };
  PostMessageA(form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  std::printf("minimized_to_task_bar=%d\n",
              until([&] { return IsIconic(app) && !IsWindowVisible(form); }) ? 1 : 0);
  PostMessageA(app, WM_SYSCOMMAND, SC_RESTORE, 0);
  std::printf("restored_from_task_bar=%d\n",
              until([&] { return !IsIconic(app) && IsWindowVisible(form); }) ? 1 : 0);
  return 0;
}

int Close() {
  HWND form = FindTopLevel(kFormClass, 0);
  if (form == nullptr) return 1;
  PostMessageA(form, WM_CLOSE, 0, 0);
  return 0;
}

// The command a click on a system-menu entry sends to its window.
int SysCommand(const std::string& id) {
  HWND application = FindTopLevel(kApplicationClass, 0);
  if (application == nullptr) return 1;
  PostMessageA(application, WM_SYSCOMMAND, std::strtoul(id.c_str(), nullptr, 16), 0);
  return 0;
}

// What the user's click does. Wine lets a program of the same desktop
// bring any window to the foreground.
int Activate(const std::string& which) {
  HWND window = FindTopLevel(which == "form" ? kFormClass : "ZymTestTarget", 0);
  if (window == nullptr) return 1;
  SetForegroundWindow(window);
  for (int i = 0; i < 100 && GetForegroundWindow() != window; ++i) Sleep(20);
  const bool done = GetForegroundWindow() == window;
  std::printf("foreground=%d\n", done ? 1 : 0);
  return done ? 0 : 1;
}

int Titled(const char* title) {
  struct Count {
    const char* title;
    int n;
  } count{title, 0};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto* c = reinterpret_cast<Count*>(param);
        if (Text(window) == c->title) ++c->n;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  std::printf("titled=%d\n", count.n);
  return 0;
}

int Foreground(const char* title) {
  for (int i = 0; i < 500; ++i) {
    HWND window = GetForegroundWindow();
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (window != nullptr && Text(window) == title &&
        GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
        info.hwndFocus != nullptr && IsChild(window, info.hwndFocus)) {
      std::printf("foreground=1\n");
      return 0;
    }
    Sleep(20);
  }
  std::printf("foreground=0\n");
  return 1;
}

int Version(const char* exe) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(exe, &ignored);
  if (size == 0) {
    std::printf("version=missing\n");
    return 1;
  }
  std::vector<char> data(size);
  GetFileVersionInfoA(exe, 0, size, data.data());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) {
    std::printf("file_version=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
                LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                LOWORD(fixed->dwFileVersionLS));
    std::printf("product_version=%u.%u.%u.%u\n", HIWORD(fixed->dwProductVersionMS),
                LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                LOWORD(fixed->dwProductVersionLS));
  }
  WORD* translation = nullptr;
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &length) ||
      length < 4) {
    std::printf("translation=missing\n");
    return 1;
  }
  std::printf("translation=%04x-%u\n", translation[0], translation[1]);
  for (const wchar_t* name : {L"InternalName", L"ProductName", L"FileDescription", L"Comments"}) {
    wchar_t path[128];
    swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], name);
    wchar_t* value = nullptr;
    if (VerQueryValueW(data.data(), path, reinterpret_cast<void**>(&value), &length)) {
      std::printf("%s=%s\n", Utf8(name).c_str(), Utf8(value).c_str());
    }
  }
  return 0;
}

int IconOf(const char* exe) {
  HMODULE module = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return 1;
  // The first icon group: what Explorer shows for the file.
  LPSTR first = nullptr;
  EnumResourceNamesA(
      module, RT_GROUP_ICON,
      [](HMODULE, LPCSTR, LPSTR name, LONG_PTR param) -> BOOL {
        *reinterpret_cast<LPSTR*>(param) = name;
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&first));
  HRSRC group = first != nullptr ? FindResourceA(module, first, RT_GROUP_ICON) : nullptr;
  if (group == nullptr) {
    std::printf("icon=missing\n");
    return 1;
  }
#pragma pack(push, 2)
  struct Entry {
    BYTE width, height, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
  };
  struct Directory {
    WORD reserved, type, count;
    Entry entries[1];
  };
#pragma pack(pop)
  const auto* dir = static_cast<const Directory*>(LockResource(LoadResource(module, group)));
  std::printf("icon_images=%u\n", dir->count);
  for (int i = 0; i < dir->count; ++i) {
    const Entry& e = dir->entries[i];
    std::printf("icon_image=%ux%ux%u\n", e.width, e.height, e.bitCount);
  }
  // Loaded as Windows loads it: colour bitmap and mask.
  HICON icon = static_cast<HICON>(LoadImageA(module, first, IMAGE_ICON, 16, 16, 0));
  ICONINFO info{};
  if (icon != nullptr && GetIconInfo(icon, &info)) {
    BITMAP color{}, mask{};
    GetObjectA(info.hbmColor, sizeof color, &color);
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    std::printf("icon_color=%ldx%ld\n", color.bmWidth, color.bmHeight);
    std::printf("icon_mask=%ldx%ld\n", mask.bmWidth, mask.bmHeight);
  }
  std::printf("exe_icons=%u\n", ExtractIconExA(exe, -1, nullptr, nullptr, 0));
  return 0;
}

// One program run that is to end in an error box.
struct BoxCase {
  std::string name, exe;
  std::vector<std::string> environment;  // NAME=VALUE, added to the probe's own
  std::vector<std::string> arguments;    // the program's command line
  PROCESS_INFORMATION process{};
  bool formSeen = false, done = false;
  std::string text, outcome;
  int buttons = 0;
  bool icon = false;
  DWORD started = 0;
  DWORD boxSeen = 0;   // when the box was first found complete (0: not yet)
  DWORD emptyFor = 0;  // how long its text read empty before it had one
};

// How long a complete box may show no text before its text counts as empty:
// far longer than the box needs to fill in, short beside the case's bound.
constexpr DWORD kEmptyTextBoundMs = 3000;
// From a case's start to its box, and from OK to its end: several Wine
// processes start at once here, on a machine that may be busy with builds.
constexpr DWORD kBoxBoundMs = 90000;
constexpr DWORD kEndBoundMs = 30000;

std::vector<char> EnvironmentBlock(const std::vector<std::string>& extra) {
  std::vector<char> block;
  for (const std::string& e : extra) block.insert(block.end(), e.c_str(), e.c_str() + e.size() + 1);
  char* current = GetEnvironmentStringsA();
  for (const char* p = current; *p != '\0'; p += std::strlen(p) + 1) {
    const std::string entry = p;
    bool overridden = false;
    for (const std::string& e : extra) {
      overridden |= entry.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0;
    }
    if (!overridden) block.insert(block.end(), p, p + entry.size() + 1);
  }
  FreeEnvironmentStringsA(current);
  block.push_back('\0');
  return block;
}

// One argument as the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

bool Start(BoxCase& c) {
  // The program's standard error is the probe's: its error lines are read there.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::vector<char> environment = EnvironmentBlock(c.environment);
  std::string command = "\"" + c.exe + "\"";
  for (const std::string& argument : c.arguments) command += " " + Quoted(argument);
  c.started = GetTickCount();
  return CreateProcessA(c.exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                        environment.data(), nullptr, &startup, &c.process) != 0;
}

// Looks at the case's windows once; when its error box is up, reads it and presses OK.
void Poll(BoxCase& c) {
  const DWORD pid = c.process.dwProcessId;
  if (FindTopLevel(kFormClass, pid) != nullptr) c.formSeen = true;
  if (WaitForSingleObject(c.process.hProcess, 0) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    GetExitCodeProcess(c.process.hProcess, &exitCode);
    c.outcome = "ended without a box, exit=" + std::to_string(exitCode);
    c.done = true;
    return;
  }
  if (GetTickCount() - c.started > kBoxBoundMs) {
    c.outcome = "no box within " + std::to_string(kBoxBoundMs / 1000) + " s";
    TerminateProcess(c.process.hProcess, 99);
    c.done = true;
    return;
  }
  HWND box = FindTopLevel("#32770", pid, "Fehler");
  // Read it once it is complete: shown, with its button.
  if (box == nullptr || !IsWindowVisible(box) || GetDlgItem(box, IDOK) == nullptr) return;
  // Read as Unicode: the text is printed in UTF-8, each line break as "\n".
  wchar_t wide[2048] = L"";
  GetDlgItemTextW(box, kMessageBoxText, wide, sizeof wide / sizeof wide[0]);
  std::string text;
  for (const char c : Utf8(wide)) {
    if (c == '\r') continue;
    text += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  // A box can be up with its button before its text is readable from here;
  // only a box that keeps no text for the bound has an empty one.
  const DWORD now = GetTickCount();
  if (c.boxSeen == 0) c.boxSeen = now == 0 ? 1 : now;
  if (text.empty() && now - c.boxSeen < kEmptyTextBoundMs) return;
  if (!text.empty()) c.emptyFor = now - c.boxSeen;
  c.text = text;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const std::string cls = ClassOf(child);
    if (cls == "Button" && IsWindowVisible(child)) ++c.buttons;
    if (cls == "Static" && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        IsWindowVisible(child))
      c.icon = true;
  }
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  DWORD exitCode = 99;
  if (WaitForSingleObject(c.process.hProcess, kEndBoundMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(c.process.hProcess, &exitCode);
    c.outcome = "exit=" + std::to_string(exitCode);
  } else {
    c.outcome = "still running after OK";
    TerminateProcess(c.process.hProcess, 99);
  }
  c.done = true;
}

// CASES: one case a line, tab-separated: name, exe, then NAME=VALUE settings
// and arg:ARGUMENT for each argument of the program's command line.
// Runs several at once; prints per case: name, outcome, form=0|1, buttons, icon, text.
int RunBoxes(const char* casesPath) {
  std::ifstream file(casesPath);
  std::vector<BoxCase> cases;
  for (std::string line; std::getline(file, line);) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    BoxCase c;
    std::getline(fields, c.name, '\t');
    std::getline(fields, c.exe, '\t');
    for (std::string setting; std::getline(fields, setting, '\t');) {
      if (setting.starts_with("arg:"))
        c.arguments.push_back(setting.substr(4));
      else if (!setting.empty())
        c.environment.push_back(setting);
    }
    cases.push_back(c);
  }
  constexpr size_t kAtOnce = 6;
  size_t next = 0, running = 0, finished = 0;
  while (finished < cases.size()) {
    while (running < kAtOnce && next < cases.size()) {
      BoxCase& c = cases[next++];
      if (Start(c)) {
        ++running;
      } else {
        c.outcome = "did not start";
        c.done = true;
        ++finished;
      }
    }
    for (size_t i = 0; i < next; ++i) {
      BoxCase& c = cases[i];
      if (c.done || c.process.hProcess == nullptr) continue;
      Poll(c);
      if (c.done) {
        --running;
        ++finished;
        CloseHandle(c.process.hProcess);
        CloseHandle(c.process.hThread);
        std::printf("%s\t%s\tform=%d\tbuttons=%d\ticon=%d\ttext=%s\n", c.name.c_str(),
                    c.outcome.c_str(), c.formSeen ? 1 : 0, c.buttons, c.icon ? 1 : 0,
                    c.text.c_str());
        if (c.emptyFor > 0) {
          std::printf("# the box of %s had no text for %lu ms\n", c.name.c_str(),
                      static_cast<unsigned long>(c.emptyFor));
        }
        std::fflush(stdout);
      }
    }
    Sleep(10);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "wait-form" && argc == 3) return WaitForm(std::atof(argv[2]));
  if (command == "windows") return Windows();
  if (command == "maximize") return Maximize();
  if (command == "minimize-restore") return MinimizeRestore();
  if (command == "close") return Close();
  if (command == "version" && argc == 3) return Version(argv[2]);
  if (command == "icon" && argc == 3) return IconOf(argv[2]);
  if (command == "boxes" && argc == 3) return RunBoxes(argv[2]);
  if (command == "titled" && argc == 3) return Titled(argv[2]);
  if (command == "activate" && argc == 3) return Activate(argv[2]);
  if (command == "syscommand" && argc == 3) return SysCommand(argv[2]);
  if (command == "foreground" && argc == 3) return Foreground(argv[2]);
  if (command == "keyscan" && argc == 3) {
    std::printf("keyscan=%04X\n", static_cast<unsigned>(VkKeyScanA(argv[2][0]) & 0xFFFF));
    return 0;
  }
  std::fprintf(stderr,
               "usage: zym-probe wait-form S | windows | maximize | close | "
               "version EXE | icon EXE | boxes CASES | titled TITLE | keyscan C | "
               "activate form|target\n");
  return 2;
}
