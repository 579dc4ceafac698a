// Panel1 on Windows: a child window that paints its bevels, ground and caption.
#pragma once

#include "platform/application.h"
#include "platform/win_types.h"

namespace platform::win32_backend {

class Win32Panel final : public Panel {
 public:
  // Creates the child window inside parent; sizes are already in screen pixels.
  Win32Panel(HWND parent, const PanelDescription& description, const FontDescription& formFont,
             int pixelsPerInch, int designPixelsPerInch);
  Win32Panel(const Win32Panel&) = delete;
  Win32Panel& operator=(const Win32Panel&) = delete;

  void SetCaption(const char* text) override;

  HWND Window() const { return window_; }
  bool FillsClientArea() const { return fillsClientArea_; }
  // Draws the panel; its window procedure calls this on WM_PAINT.
  void Paint();

 private:
  HWND window_ = nullptr;
  void* font_ = nullptr;  // HFONT
  int ground_ = 0;        // COLOR_ index of the ground
  int textColor_ = 0;     // COLOR_ index of the caption
  Bevel bevelInner_ = Bevel::None;
  Bevel bevelOuter_ = Bevel::None;
  TextAlignment alignment_ = TextAlignment::Center;
  bool fillsClientArea_ = false;
};

// The COLOR_ index that Windows uses for a system colour of the description.
int SystemColorIndex(SystemColor color);
// A GDI font for the description, its height scaled to the screen (an HFONT).
void* CreateDescribedFont(const FontDescription& font, int pixelsPerInch, int designPixelsPerInch);

}  // namespace platform::win32_backend
