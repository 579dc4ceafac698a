/*
 * Draws the form's panel in Qt as its description asks: the background colour, then up to three
 * frame rings, each inset inside the last, then the caption aligned within what is left. The
 * constructor takes font, text colour, tooltip and line width from the description, scaled by
 * DesignScale; SetCaption replaces the text, keeps the accessible name in step and asks for a
 * repaint.
 */
#include "platform/linux/application/bevel_panel.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "platform/linux/application/ansi_text.h"

namespace platform::linux_backend {
namespace {

// One frame line of the given width: top and left in one colour, bottom and
// right in the other; returns the rectangle inside it.
QRect DrawFrame(QPainter& painter, QRect rect, const QColor& topLeft, const QColor& bottomRight,
                int width) {
  // Each pass draws one pixel-wide ring and shrinks the rectangle by one on every side; it stops
  // early once width or height is down to one pixel, so a tiny panel never gets an inverted
  // rectangle.
  for (int i = 0; i < width && rect.width() > 1 && rect.height() > 1; ++i) {
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    rect.adjust(1, 1, -1, -1);
  }
  return rect;
}

}  // namespace

BevelPanel::BevelPanel(const PanelDescription& description, const DesignScale& scale,
                       QWidget* parent)
    : QWidget(parent),
      description_(description),
      caption_(FromAnsi(description.caption)),
      color_(ColorFor(description.color)),
      lineWidth_(std::max(1, scale(1))) {
  // With parentFont the panel keeps the font and text colour it inherits from the form.
  if (!description.parentFont) {
    setFont(FontFor(description.font, scale));
    QPalette own = palette();
    own.setColor(QPalette::WindowText, ColorFor(description.font.color));
    setPalette(own);
  }
  // Without a hint of its own the panel shows the form's: Qt hands the tooltip
  // request on to the parent.
  if (description.hint != nullptr) setToolTip(FromAnsi(description.hint));
  setAccessibleName(caption_);
}

void BevelPanel::SetCaption(const char* text) {
  caption_ = FromAnsi(text);
  setAccessibleName(caption_);
  update();
}

void BevelPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colors = palette();
  QRect rect = this->rect();
  painter.fillRect(rect, color_);
  const QColor highlight = ColorFor(SystemColor::BtnHighlight);
  const QColor shadow = colors.color(QPalette::Dark);
  // Order: the border outermost, then the outer bevel, then the inner; a raised bevel is light at
  // top-left and dark at bottom-right, a lowered one the reverse.
  if (description_.borderStyle == PanelBorder::Single) {
    rect = DrawFrame(painter, rect, colors.color(QPalette::Shadow), colors.color(QPalette::Shadow),
                     lineWidth_);
  }
  if (description_.bevelOuter != Bevel::None) {
    const bool raised = description_.bevelOuter == Bevel::Raised;
    rect = DrawFrame(painter, rect, raised ? highlight : shadow, raised ? shadow : highlight,
                     lineWidth_);
  }
  if (description_.bevelInner != Bevel::None) {
    const bool raised = description_.bevelInner == Bevel::Raised;
    rect = DrawFrame(painter, rect, raised ? highlight : shadow, raised ? shadow : highlight,
                     lineWidth_);
  }
  Qt::Alignment alignment = Qt::AlignVCenter;
  switch (description_.alignment) {
    case TextAlignment::Left:
      alignment |= Qt::AlignLeft;
      break;
    case TextAlignment::Center:
      alignment |= Qt::AlignHCenter;
      break;
    case TextAlignment::Right:
      alignment |= Qt::AlignRight;
      break;
  }
  painter.setPen(colors.color(QPalette::WindowText));
  painter.setFont(font());
  // Drawn on one line inside the innermost frame, vertically centred, in the palette's text
  // colour.
  painter.drawText(rect, static_cast<int>(alignment | Qt::TextSingleLine), caption_);
}

}  // namespace platform::linux_backend
