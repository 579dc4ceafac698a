// What a form and its panel look like, as the program describes them. The
// program fills these in (its form description); a backend realizes them.
// Sizes are pixels at the design resolution, DesignPixelsPerInch.
#pragma once

namespace platform {

enum class SystemColor { BtnFace, BtnHighlight, WindowText };
enum class Bevel { None, Lowered, Raised };
enum class PanelBorder { None, Single };
enum class ControlAlign { None, Client };
enum class TextAlignment { Left, Center, Right };
enum class FormPosition { Designed, ScreenCenter };
enum class FormBorder { Sizeable };
enum class FontCharset { Ansi };

struct FontDescription {
  const char* name = "";
  int height = 0;  // negative: the character height in pixels
  SystemColor color = SystemColor::WindowText;
  FontCharset charset = FontCharset::Ansi;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

struct PanelDescription {
  int left = 0, top = 0, width = 0, height = 0;
  ControlAlign align = ControlAlign::None;
  bool autoSize = false;
  Bevel bevelInner = Bevel::None;
  Bevel bevelOuter = Bevel::Raised;
  PanelBorder borderStyle = PanelBorder::None;
  const char* caption = "";
  SystemColor color = SystemColor::BtnFace;
  FontDescription font;
  bool parentFont = false;
  TextAlignment alignment = TextAlignment::Center;
  int tabOrder = 0;
  const char* hint = nullptr;  // nullptr: the form's hint is shown
};

struct FormDescription {
  int designPixelsPerInch = 120;
  const char* caption = "";
  const char* hint = "";
  bool showHint = false;
  int width = 0, height = 0;
  int minWidth = 0, minHeight = 0;  // 0: no constraint
  int maxWidth = 0, maxHeight = 0;  // 0: no constraint
  FormPosition position = FormPosition::Designed;
  int left = 0, top = 0;  // used only with FormPosition::Designed
  SystemColor color = SystemColor::BtnFace;
  bool horzScrollBarVisible = false;
  bool vertScrollBarVisible = false;
  FontDescription font;
  FormBorder borderStyle = FormBorder::Sizeable;
  bool systemMenu = true, minimizeButton = true, maximizeButton = true;
  PanelDescription panel;
};

}  // namespace platform
