#include "platform/linux/application/form_style.h"

#include <QApplication>
#include <QPalette>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::linux_backend {

int DesignScale::operator()(int designPixels) const {
  return static_cast<int>(std::lround(designPixels * factor_));
}

QFont FontFor(const FontDescription& font, const DesignScale& scale) {
  QFont result;
  // The designed face is a Windows one; the nearest sans faces stand in for it.
  result.setFamilies(QStringList{QString::fromLatin1(font.name), "Microsoft Sans Serif",
                                 "Liberation Sans", "DejaVu Sans"});
  result.setStyleHint(QFont::SansSerif);
  // A negative height is the character height in pixels; a positive one the
  // cell height, of which the character takes about four fifths.
  const int pixels = font.height < 0 ? -font.height : font.height * 4 / 5;
  if (pixels > 0) result.setPixelSize(std::max(1, scale(pixels)));
  result.setBold(font.bold);
  result.setItalic(font.italic);
  result.setUnderline(font.underline);
  result.setStrikeOut(font.strikeOut);
  return result;
}

QColor ColorFor(SystemColor color) {
  const QPalette palette = QApplication::palette();
  switch (color) {
    case SystemColor::BtnFace:
      return palette.color(QPalette::Button);
    case SystemColor::BtnHighlight:
      return palette.color(QPalette::Light);
    case SystemColor::WindowText:
      return palette.color(QPalette::WindowText);
  }
  return palette.color(QPalette::Window);
}

}  // namespace platform::linux_backend
