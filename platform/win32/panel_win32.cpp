/*
 * Paints a panel as a child window of its own. The constructor passes `this` as the creation
 * parameter, and the window procedure stores it in GWLP_USERDATA at WM_NCCREATE so that later
 * WM_PAINT messages reach Paint. The constructor also registers the window class once, scales
 * position, size and font height from the design pixels per inch to the screen's, and keeps the
 * COLOR_ indices it paints with. Paint draws the outer bevel, then the inner one, each shrinking
 * the rectangle by a pixel. It then fills what is left with the ground colour and draws the
 * caption on one line, centred vertically.
 */
#include "platform/win32/panel_win32.h"

#include "platform/win32/windows_api.h"

namespace platform::win32_backend {
namespace {

constexpr char kPanelClass[] = "ZymUsbPanel";

// GWLP_USERDATA reads as zero until WM_NCCREATE has stored the panel, so any earlier message finds
// panel null and goes to DefWindowProcA.
LRESULT CALLBACK PanelProc(::HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* panel = reinterpret_cast<Win32Panel*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_ERASEBKGND:
      // Nonzero tells Windows the background is already erased; the class has no brush, and Paint
      // fills the ground itself, so nothing is painted twice.
      return 1;  // WM_PAINT covers every pixel
    case WM_PAINT:
      if (panel != nullptr) {
        panel->Paint();
        return 0;
      }
      break;
    case WM_SIZE:
      // The whole client area is invalidated, not just the newly exposed strip, because a centred
      // or right-aligned caption moves when the width changes.
      InvalidateRect(window, nullptr, FALSE);  // the caption stays centred
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterPanelClass() {
  // The lambda runs once per process, on the first panel; every later panel reuses the class, and
  // the result is not looked at.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PanelProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kPanelClass;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
}

void FillLine(HDC dc, int left, int top, int right, int bottom, int colorIndex) {
  const RECT line{left, top, right, bottom};
  FillRect(dc, &line, GetSysColorBrush(colorIndex));
}

// One bevel line round the rectangle, which then shrinks by one pixel: the
// top and left edges in the first colour, the bottom and right in the second.
void Frame3D(HDC dc, RECT& r, int topLeft, int bottomRight) {
  // For r = {0,0,10,10} the top row covers x 0..8 and the left column covers y 0..8. The right
  // column x=9 and the bottom row y=9 then own the corners in the second colour, and r becomes
  // {1,1,9,9}.
  FillLine(dc, r.left, r.top, r.right - 1, r.top + 1, topLeft);
  FillLine(dc, r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
  FillLine(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
  FillLine(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
  InflateRect(&r, -1, -1);
}

void DrawBevel(HDC dc, RECT& r, Bevel bevel) {
  // Bevel::None matches neither test, so it draws nothing and leaves r unshrunk.
  if (bevel == Bevel::Raised) Frame3D(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
  if (bevel == Bevel::Lowered) Frame3D(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
}

}  // namespace

// Every enumerator has its case; the return after the switch only serves values outside the enum.
int SystemColorIndex(SystemColor color) {
  switch (color) {
    case SystemColor::BtnFace:
      return COLOR_BTNFACE;
    case SystemColor::BtnHighlight:
      return COLOR_BTNHIGHLIGHT;
    case SystemColor::WindowText:
      return COLOR_WINDOWTEXT;
  }
  return COLOR_BTNFACE;
}

// MulDiv rounds and keeps the sign: height 13 designed at 96 on a 120 ppi screen gives 13*120/96 =
// 16.25, so 16.
void* CreateDescribedFont(const FontDescription& font, int pixelsPerInch, int designPixelsPerInch) {
  return CreateFontA(MulDiv(font.height, pixelsPerInch, designPixelsPerInch), 0, 0, 0,
                     font.bold ? FW_BOLD : FW_NORMAL, font.italic, font.underline, font.strikeOut,
                     ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, font.name);
}

// With parentFont set, the form's font supplies both the face and the caption colour.
Win32Panel::Win32Panel(HWND parent, const PanelDescription& description,
                       const FontDescription& formFont, int pixelsPerInch, int designPixelsPerInch)
    : ground_(SystemColorIndex(description.color)),
      textColor_(
          SystemColorIndex(description.parentFont ? formFont.color : description.font.color)),
      bevelInner_(description.bevelInner),
      bevelOuter_(description.bevelOuter),
      alignment_(description.alignment),
      fillsClientArea_(description.align == ControlAlign::Client) {
  RegisterPanelClass();
  font_ = CreateDescribedFont(description.parentFont ? formFont : description.font, pixelsPerInch,
                              designPixelsPerInch);
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  if (description.borderStyle == PanelBorder::Single) style |= WS_BORDER;
  // The same MulDiv rounding as for the font turns design coordinates into screen pixels.
  auto scale = [&](int v) { return MulDiv(v, pixelsPerInch, designPixelsPerInch); };
  // `this` arrives in WM_NCCREATE as lpCreateParams, so the panel object must stay at this address
  // while the window exists; copying is deleted for that reason. Every panel gets child id 1.
  window_ = CreateWindowExA(
      0, kPanelClass, description.caption, style, scale(description.left), scale(description.top),
      scale(description.width), scale(description.height), static_cast<::HWND>(parent),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)), GetModuleHandleA(nullptr), this);
}

void Win32Panel::SetCaption(const char* text) {
  const auto window = static_cast<::HWND>(window_);
  SetWindowTextA(window, text);
  // FALSE skips erasing, since Paint covers every pixel anyway.
  InvalidateRect(window, nullptr, FALSE);
}

void Win32Panel::Paint() {
  const auto window = static_cast<::HWND>(window_);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT r;
  GetClientRect(window, &r);
  // The outer bevel comes first, so with both set the inner one is drawn one pixel further in.
  DrawBevel(dc, r, bevelOuter_);
  DrawBevel(dc, r, bevelInner_);
  FillRect(dc, &r, GetSysColorBrush(ground_));

  // A caption over 255 characters is cut to fit the buffer; length counts the characters copied,
  // without the terminator.
  char caption[256];
  const int length = GetWindowTextA(window, caption, sizeof caption);
  // The old font is selected back before EndPaint so the device context leaves as it came.
  const HGDIOBJ oldFont = SelectObject(dc, static_cast<HFONT>(font_));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(textColor_));
  UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS;
  // Any alignment other than Center or Right draws left-aligned.
  format |= alignment_ == TextAlignment::Center  ? DT_CENTER
            : alignment_ == TextAlignment::Right ? DT_RIGHT
                                                 : DT_LEFT;
  DrawTextA(dc, caption, length, &r, format);
  SelectObject(dc, oldFont);
  EndPaint(window, &ps);
}

}  // namespace platform::win32_backend
