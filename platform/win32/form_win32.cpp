/*
 * Creates and runs the main form's window. The constructor registers the window class once and
 * creates the window hidden, owned by the application window. It passes itself through
 * CreateWindowExA so that FormProc can route each later message to Handle. Sizes are given in
 * design pixels, and Scale converts them to the screen's DPI both at creation and for the minimum
 * and maximum sizes. The child panel, when it fills the client area, is resized on every WM_SIZE.
 * Show places the window on its first call only, and an installed message hook sees every message
 * before Handle's own cases do.
 */
#include "platform/win32/form_win32.h"

#include "platform/win32/windows_api.h"
// windows.h first: commctrl.h builds on it.
#include <commctrl.h>

namespace platform::win32_backend {
namespace {

constexpr char kFormClass[] = "ZymUsbForm";

LRESULT CALLBACK FormProc(::HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The create parameter carries the Win32Form pointer, stored in GWLP_USERDATA for every later
  // message; until then form is null and DefWindowProcA answers alone.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  LRESULT result = 0;
  // Set from WM_NCCREATE on, so the constraints hold while the window is created.
  if (form != nullptr && form->Handle(message, wParam, lParam, result)) return result;
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterFormClass(int background) {
  // Registered once per process: the background of the first form is kept, and later calls with
  // another colour change nothing.
  static const bool registered = [background] {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = GetSysColorBrush(background);
    wc.lpszClassName = kFormClass;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

int ScreenPixelsPerInch() {
  HDC screen = GetDC(nullptr);
  const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A zero or negative reading, as from a failed GetDC, falls back to 96.
  return ppi > 0 ? ppi : 96;
}

Win32Form::Win32Form(const FormDescription& description, HWND owner)
    : description_(description), pixelsPerInch_(ScreenPixelsPerInch()), owner_(owner) {
  // Must come before CreateWindowExA, which needs the class name to exist.
  RegisterFormClass(SystemColorIndex(description.color));

  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN;
  if (description.systemMenu) style |= WS_SYSMENU;
  if (description.minimizeButton) style |= WS_MINIMIZEBOX;
  if (description.maximizeButton) style |= WS_MAXIMIZEBOX;
  if (description.horzScrollBarVisible) style |= WS_HSCROLL;
  if (description.vertScrollBarVisible) style |= WS_VSCROLL;

  // No WS_VISIBLE, so the window starts hidden, and CW_USEDEFAULT leaves its position to Show; the
  // last argument, this, is what FormProc receives with WM_NCCREATE.
  window_ = CreateWindowExA(0, kFormClass, description.caption, style, CW_USEDEFAULT, CW_USEDEFAULT,
                            Scale(description.width), Scale(description.height),
                            static_cast<::HWND>(owner), nullptr, GetModuleHandleA(nullptr), this);
  const auto window = static_cast<::HWND>(window_);

  // The form holds its own icon handles, destroyed with it; ApplyTo sets them on the window.
  Win32Icon::LoadProgramIcon(icon_);
  icon_.ApplyTo(window_);

  panel_ = std::make_unique<Win32Panel>(window_, description.panel, description.font,
                                        pixelsPerInch_, description.designPixelsPerInch);
  // Sized now without repainting (FALSE), since the window is not shown yet; WM_SIZE keeps it
  // sized afterwards.
  if (panel_->FillsClientArea()) {
    RECT client;
    GetClientRect(window, &client);
    MoveWindow(static_cast<::HWND>(panel_->Window()), 0, 0, client.right, client.bottom, FALSE);
  }

  if (description.showHint) {
    // Owned by the form; without showHint tooltip_ stays null and AddHint adds nothing.
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    AddHint(window_, description.hint);
    // The panel's own hint wins; without one the panel repeats the form's hint.
    AddHint(panel_->Window(),
            description.panel.hint != nullptr ? description.panel.hint : description.hint);
  }
}

int Win32Form::Scale(int designPixels) const {
  // MulDiv keeps the product in 64 bits and rounds: at 144 ppi with a design of 96, 300 design
  // pixels become 450.
  return MulDiv(designPixels, pixelsPerInch_, description_.designPixelsPerInch);
}

void Win32Form::AddHint(HWND tool, const char* text) {
  // Null or empty text adds no tool, so a control without a hint shows no blank tip.
  if (tooltip_ == nullptr || text == nullptr || *text == '\0') return;
  TOOLINFOA info{};
  // The version 2 layout: understood by every comctl32, with or without visual styles.
  info.cbSize = TTTOOLINFOA_V2_SIZE;
  // TTF_IDISHWND makes uId the tool window itself, so the whole control is the hot area;
  // TTF_SUBCLASS lets the tooltip see its mouse messages without relaying them.
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = static_cast<::HWND>(window_);
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  info.lpszText = const_cast<char*>(text);
  SendMessageA(static_cast<::HWND>(tooltip_), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void Win32Form::Show() {
  const auto window = static_cast<::HWND>(window_);
  // Placement happens on the first Show only; later calls leave the window where the user moved
  // it.
  if (!shown_) {
    shown_ = true;
    RECT r;
    GetWindowRect(window, &r);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // Centring replaces the scaled design position and uses the real outer size: a 400 by 300
    // window on a 1920 by 1080 screen goes to 760, 390.
    int left = Scale(description_.left);
    int top = Scale(description_.top);
    if (description_.position == FormPosition::ScreenCenter) {
      left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
      top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The focus stays in the application the user was in: a reading that came
  // before the user clicked there would go to zym-usb's own window.
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
}

bool Win32Form::Handle(unsigned message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The hook can claim any message, WM_DESTROY and WM_GETMINMAXINFO included, before the cases
  // below.
  if (hook_ && hook_(message, wParam, lParam, result)) return true;
  switch (message) {
    case WM_GETMINMAXINFO: {
      // The constraints: never larger than designed, maximised included; smaller is fine.
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // A limit of zero or less keeps the value Windows proposed.
      if (description_.maxWidth > 0) {
        info->ptMaxTrackSize.x = info->ptMaxSize.x = Scale(description_.maxWidth);
      }
      if (description_.maxHeight > 0) {
        info->ptMaxTrackSize.y = info->ptMaxSize.y = Scale(description_.maxHeight);
      }
      if (description_.minWidth > 0) info->ptMinTrackSize.x = Scale(description_.minWidth);
      if (description_.minHeight > 0) info->ptMinTrackSize.y = Scale(description_.minHeight);
      result = 0;
      return true;
    }
    case WM_SIZE:
      if (panel_ != nullptr && panel_->FillsClientArea()) {
        // LOWORD and HIWORD of lParam are the new client width and height; TRUE repaints the panel
        // at its new size.
        MoveWindow(static_cast<::HWND>(panel_->Window()), 0, 0, LOWORD(lParam), HIWORD(lParam),
                   TRUE);
      }
      result = 0;
      return true;
    // Windows uses the low four bits of wParam internally, hence the mask; every other system
    // command keeps the default handling.
    case WM_SYSCOMMAND:
      // Minimising the main form minimises the application window, which owns
      // the task-bar button; the application window hides the form meanwhile.
      if ((wParam & 0xFFF0) == SC_MINIMIZE) {
        SendMessageA(static_cast<::HWND>(owner_), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        result = 0;
        return true;
      }
      return false;
    // Any window of this class posts the quit when destroyed.
    case WM_DESTROY:
      // The main form closed: the message loop ends.
      PostQuitMessage(0);
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace platform::win32_backend
