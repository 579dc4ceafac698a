// The settings dialog on Windows, in German: a modal window of standard
// controls with the dialog keys (Tab, Alt+letter, Enter for OK, Escape for
// Abbrechen), the same settings and checks as on every platform.
#include <string>
#include <tuple>

#include "platform/win32/application_win32.h"
#include "platform/win32/windows_api.h"
// windows.h first: commdlg.h builds on it.
#include <commdlg.h>

namespace platform::win32_backend {
namespace {

// A wide class name, because the dialog uses the W functions throughout, unlike the ANSI panel
// class.
constexpr wchar_t kDialogClass[] = L"ZymUsbSettings";

// Ids start at 101 and run consecutively; OK and Abbrechen reuse IDOK and IDCANCEL, so
// IsDialogMessageW maps Enter and Escape onto them.
enum Control : int {
  kAfterCombo = 101,
  kAfterKeys,
  kAfterProblem,
  kBeforeCombo,
  kBeforeKeys,
  kBeforeProblem,
  kDecimalPoint,
  kLogOn,
  kLogPath,
  kBrowse,
  kReconnect,
  kStartAtLogin,
  kSuggestion,
  kApplyProblem,
};

// Entries and key strings match by index: the first three after-entries stand for AfterKeys[0..2],
// and the last entry in either list means the text of the edit box. The before-list's first entry
// stands for the empty string.
constexpr const wchar_t* AfterEntries[] = {L"Enter", L"Tab", L"nichts", L"Tastenfolge:"};
constexpr const char* AfterKeys[] = {"~", "{TAB}", ""};
constexpr const wchar_t* BeforeEntries[] = {L"nichts", L"Tastenfolge:"};

// Two passes: the first call, with no buffer, returns the needed length, and the second fills it.
// Empty input gives n = 0 and an empty result.
std::wstring Wide(const std::string& utf8) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                      nullptr, nullptr);
  return text;
}

// The dialog's state lives on ShowSettingsDialog's stack, and its address is the window's creation
// parameter, so it must outlive every message the window handles.
struct Dialog {
  SettingsDialog* program = nullptr;
  ::HWND window = nullptr;
  bool done = false;
  // y is in design pixels at 96 ppi; Add places controls at y without moving it, and the caller
  // advances it by the row's height.
  int y = 10;  // where the next row goes
  int scale = 96;

  // For example, at scale 144, S(600) = 600*144/96 = 900 screen pixels.
  int S(int pixels) const { return MulDiv(pixels, scale, 96); }
  ::HWND Item(int id) const { return GetDlgItem(window, id); }

  ::HWND Add(const wchar_t* cls, const std::wstring& text, DWORD style, int id, int x, int width,
             int height = 22) {
    const ::HWND control =
        CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, S(x), S(y), S(width),
                        S(height), window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        GetModuleHandleW(nullptr), nullptr);
    // Child windows made with CreateWindowExW start in the system font; DEFAULT_GUI_FONT is set on
    // each one.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
    return control;
  }

  void Note(Setting setting) {
    const std::string note = program->CommandLineNote(setting);
    if (note.empty()) return;
    // Id -1 marks a label that is never read back; it is 32 high, room for two lines.
    Add(L"STATIC", Wide(note), 0, -1, 180, 400, 32);
    y += 34;
  }

  std::wstring Text(int id) const {
    const int n = GetWindowTextLengthW(Item(id));
    // The buffer has room for the terminator GetWindowTextW writes, which is then trimmed off.
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    GetWindowTextW(Item(id), text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return text;
  }

  bool Checked(int id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

  std::string Keys(int combo, int keys) const {
    const auto index = static_cast<int>(SendMessageW(Item(combo), CB_GETCURSEL, 0, 0));
    const int last = static_cast<int>(SendMessageW(Item(combo), CB_GETCOUNT, 0, 0)) - 1;
    // Any entry before the last is a fixed choice: after index 1 gives "{TAB}", and before index 0
    // gives "". Only the last entry reads the edit box.
    if (index < last) return combo == kAfterCombo ? AfterKeys[index] : "";
    return Utf8(Text(keys));
  }

  void KeysRow(const wchar_t* label, int combo, int keys, int problem, bool after,
               const std::string& current, Setting setting) {
    Add(L"STATIC", label, 0, -1, 10, 165);
    Add(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, combo, 180, 120, 200);
    Add(L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, keys, 305, 275);
    const int count = after ? 4 : 2;
    for (int i = 0; i < count; ++i)
      SendMessageW(Item(combo), CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(after ? AfterEntries[i] : BeforeEntries[i]));
    // Starts at the custom entry and picks a fixed one only when current equals its key string.
    // For example, current "{TAB}" selects Tab and leaves the box empty and disabled, while "abc"
    // selects the custom entry and shows "abc".
    int index = count - 1;
    for (int i = 0; i < count - 1; ++i)
      if (current == (after ? AfterKeys[i] : "")) index = i;
    SendMessageW(Item(combo), CB_SETCURSEL, index, 0);
    if (index == count - 1) SetWindowTextW(Item(keys), Wide(current).c_str());
    EnableWindow(Item(keys), index == count - 1);
    y += 26;
    // An empty label under the row, filled by Recheck with the reason the key string is refused.
    Add(L"STATIC", L"", 0, problem, 180, 400);
    y += 22;
    Note(setting);
  }

  void Recheck() {
    // OK stays disabled while either key string is refused. The log path and Durchsuchen follow
    // the log box, and the hint appears only for start at login without waiting for the cable.
    bool fine = true;
    for (const auto& [combo, keys, problem] : {std::tuple{kAfterCombo, kAfterKeys, kAfterProblem},
                                               {kBeforeCombo, kBeforeKeys, kBeforeProblem}}) {
      // The edit box is enabled only while its combo shows the custom entry, the last one.
      const int last = static_cast<int>(SendMessageW(Item(combo), CB_GETCOUNT, 0, 0)) - 1;
      EnableWindow(Item(keys), SendMessageW(Item(combo), CB_GETCURSEL, 0, 0) == last);
      const std::string reason = program->CheckKeys(Keys(combo, keys));
      SetWindowTextW(Item(problem), reason.empty() ? L"" : (L"Abgelehnt: " + Wide(reason)).c_str());
      fine = fine && reason.empty();
    }
    EnableWindow(Item(IDOK), fine);
    const bool logOn = Checked(kLogOn);
    EnableWindow(Item(kLogPath), logOn);
    EnableWindow(Item(kBrowse), logOn);
    SetWindowTextW(Item(kSuggestion),
                   Checked(kStartAtLogin) && !Checked(kReconnect)
                       ? L"Beim Start vor dem Einstecken des Kabels empfiehlt sich \u201EAuf das "
                         L"Kabel warten\u201C."
                       : L"");
  }

  void Browse() {
    // The file chooser starts from the current text, cut by lstrcpynW to MAX_PATH-1 characters.
    // The filter alternates display names and patterns separated by NULs, ended by the literal's
    // own terminator.
    wchar_t path[MAX_PATH] = {};
    const std::wstring current = Text(kLogPath);
    lstrcpynW(path, current.c_str(), MAX_PATH);
    OPENFILENAMEW chooser{};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = window;
    chooser.lpstrFilter = L"Messwerte (*.csv;*.txt)\0*.csv;*.txt\0Alle Dateien (*.*)\0*.*\0";
    chooser.lpstrFile = path;
    chooser.nMaxFile = MAX_PATH;
    chooser.lpstrTitle = L"Protokolldatei w\u00E4hlen";
    // Only the folder must exist; the file itself may be new. The box changes only when the user
    // confirms.
    chooser.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (GetSaveFileNameW(&chooser)) SetWindowTextW(Item(kLogPath), path);
  }

  // An unchecked log box sends an empty path, whatever the box holds.
  void Ok() {
    SettingsValues values;
    values.after = Keys(kAfterCombo, kAfterKeys);
    values.before = Keys(kBeforeCombo, kBeforeKeys);
    values.decimalPoint = Checked(kDecimalPoint);
    values.logPath = Checked(kLogOn) ? Utf8(Text(kLogPath)) : "";
    values.reconnect = Checked(kReconnect);
    values.startAtLogin = Checked(kStartAtLogin);
    Setting setting = Setting::After;
    // Apply names the failing setting through the pointer; on a problem the dialog stays open,
    // shows the text, and moves focus to the path if the log is at fault.
    const std::string problem = program->Apply(values, &setting);
    if (problem.empty()) {
      done = true;
      return;
    }
    SetWindowTextW(Item(kApplyProblem), Wide(problem).c_str());
    if (setting == Setting::Log) SetFocus(Item(kLogPath));
  }
};

LRESULT CALLBACK DialogProc(::HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE)
    SetWindowLongPtrW(
        window, GWLP_USERDATA,
        reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
  // The pointer is null until WM_NCCREATE has run, so earlier messages go to DefWindowProcW.
  auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (dialog != nullptr && message == WM_COMMAND) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDOK) dialog->Ok();
    if (id == IDCANCEL) dialog->done = true;
    if (id == kBrowse) dialog->Browse();
    if ((id == kAfterCombo || id == kBeforeCombo) && code == CBN_SELCHANGE) dialog->Recheck();
    if ((id == kAfterKeys || id == kBeforeKeys) && code == EN_CHANGE) dialog->Recheck();
    // The check boxes send BN_CLICKED; any notification from them rechecks.
    if (id == kLogOn || id == kReconnect || id == kStartAtLogin) dialog->Recheck();
    return 0;
  }
  // The title bar's close button and Alt+F4 cancel like Abbrechen, without DefWindowProcW, which
  // would destroy the window before the loop ends.
  if (dialog != nullptr && message == WM_CLOSE) {
    dialog->done = true;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void Win32Application::ShowSettingsDialog(SettingsDialog& program) {
  // Registered once per process, with the button-face brush as the background.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DialogProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kDialogClass;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  const auto owner = mainForm_ != nullptr ? static_cast<::HWND>(mainForm_->Window()) : nullptr;
  Dialog d;
  d.program = &program;
  // The dialog is laid out at the screen's pixels per inch, against its own 96 design pixels.
  d.scale = ScreenPixelsPerInch();
  // Created without WS_VISIBLE and with a provisional size; it is resized and centred once the
  // rows are in. WS_EX_CONTROLPARENT lets Tab move through its children.
  d.window = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kDialogClass,
                             L"Einstellungen - zym-usb", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                             CW_USEDEFAULT, CW_USEDEFAULT, d.S(600), d.S(400), owner, nullptr,
                             GetModuleHandleW(nullptr), &d);
  const SettingsValues current = program.Current();
  d.KeysRow(L"&Nach jedem Messwert:", kAfterCombo, kAfterKeys, kAfterProblem, true, current.after,
            Setting::After);
  d.KeysRow(L"&Vor jedem Messwert:", kBeforeCombo, kBeforeKeys, kBeforeProblem, false,
            current.before, Setting::Before);
  d.Add(L"BUTTON", L"&Dezimalpunkt statt Komma tippen (1.23 statt 1,23)",
        BS_AUTOCHECKBOX | WS_TABSTOP, kDecimalPoint, 180, 400);
  SendMessageW(d.Item(kDecimalPoint), BM_SETCHECK, current.decimalPoint, 0);
  d.y += 26;
  d.Note(Setting::DecimalPoint);
  d.Add(L"BUTTON", L"&Protokoll:", BS_AUTOCHECKBOX | WS_TABSTOP, kLogOn, 10, 165);
  // The log box starts checked exactly when a log path is set.
  SendMessageW(d.Item(kLogOn), BM_SETCHECK, !current.logPath.empty(), 0);
  d.Add(L"EDIT", Wide(current.logPath), WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, kLogPath, 180,
        300);
  d.Add(L"BUTTON", L"Durch&suchen\u2026", BS_PUSHBUTTON | WS_TABSTOP, kBrowse, 485, 95);
  d.y += 28;
  d.Note(Setting::Log);
  d.Add(L"BUTTON", L"Auf das &Kabel warten, wenn es fehlt oder gezogen wird",
        BS_AUTOCHECKBOX | WS_TABSTOP, kReconnect, 180, 400);
  SendMessageW(d.Item(kReconnect), BM_SETCHECK, current.reconnect, 0);
  d.y += 26;
  d.Note(Setting::Reconnect);
  d.Add(L"BUTTON", L"Bei der &Anmeldung starten", BS_AUTOCHECKBOX | WS_TABSTOP, kStartAtLogin, 180,
        400);
  SendMessageW(d.Item(kStartAtLogin), BM_SETCHECK, current.startAtLogin, 0);
  d.y += 24;
  d.Add(L"STATIC", L"", 0, kSuggestion, 180, 400, 32);
  d.y += 34;
  d.Add(L"STATIC", L"Gespeichert in " + Wide(program.SettingsPath()), 0, -1, 10, 570, 32);
  d.y += 34;
  d.Add(L"STATIC", L"", 0, kApplyProblem, 10, 570, 32);
  d.y += 36;
  d.Add(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 390, 90, 26);
  d.Add(L"BUTTON", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 490, 90, 26);
  d.y += 40;
  // Run once before showing, so the enabled states and messages match the starting values.
  d.Recheck();

  // Sized to what it holds, centred on the screen.
  RECT frame{0, 0, d.S(600), d.S(d.y)};
  // Turns the client size into the window size. The height is the final y, so the window fits its
  // rows.
  AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SetWindowPos(d.window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER);

  OwnUiOpened(true);
  // Disabling the owner makes the dialog modal: the main form takes no input until the loop ends.
  if (owner != nullptr) EnableWindow(owner, FALSE);
  ShowWindow(d.window, SW_SHOW);
  SetForegroundWindow(d.window);
  SetFocus(d.Item(kAfterCombo));
  ::MSG message;
  // The dialog's own loop; the synchronous calls of the reader still run in it.
  while (!d.done && GetMessageW(&message, nullptr, 0, 0) > 0) {
    // IsDialogMessageW handles Tab, Alt+letter, Enter and Escape, and turns them into the
    // WM_COMMAND messages that DialogProc reads.
    if (IsDialogMessageW(d.window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The owner is enabled again before the dialog is destroyed, so activation can return to it
  // rather than to another program.
  if (owner != nullptr) EnableWindow(owner, TRUE);
  DestroyWindow(d.window);
  OwnUiOpened(false);
}

}  // namespace platform::win32_backend
