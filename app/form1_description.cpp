// What the main window looks like: a very small form, centred, that cannot be
// made larger than 160 by 80, with one bevelled panel that fills it.
#include "app/zym_usb.h"

namespace ZYMUSB {
namespace {

constexpr platform::FormDescription Describe() {
  using namespace platform;
  FormDescription form;
  form.designPixelsPerInch = 120;
  form.caption = "ZYM";
  form.hint = "ZYM-Messwert";
  form.showHint = true;
  form.width = 160;
  form.height = 80;
  form.maxWidth = 160;
  form.maxHeight = 80;
  form.position = FormPosition::ScreenCenter;
  form.left = 1084;
  form.top = 184;
  form.color = SystemColor::BtnFace;
  form.horzScrollBarVisible = false;
  form.vertScrollBarVisible = false;
  form.font = {.name = "MS Sans Serif", .height = -20};
  form.borderStyle = FormBorder::Sizeable;
  form.systemMenu = form.minimizeButton = form.maximizeButton = true;

  PanelDescription& panel = form.panel;
  panel.left = 0;
  panel.top = 0;
  panel.width = 152;
  panel.height = 48;
  panel.align = ControlAlign::Client;
  panel.autoSize = true;
  panel.bevelInner = Bevel::Lowered;
  panel.bevelOuter = Bevel::Raised;
  panel.borderStyle = PanelBorder::Single;
  panel.caption = ApplicationTitle;
  panel.color = SystemColor::BtnHighlight;
  panel.font = {.name = "MS Sans Serif", .height = -22};
  panel.parentFont = false;
  panel.alignment = TextAlignment::Center;
  panel.tabOrder = 0;
  panel.hint = nullptr;  // the form's hint shows over the panel
  return form;
}

}  // namespace

constinit const platform::FormDescription Form1Description = Describe();

}  // namespace ZYMUSB
