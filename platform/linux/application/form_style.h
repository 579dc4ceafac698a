// How the form description's design sizes, fonts and system colours become
// Qt's: sizes scale from the design resolution to the screen's logical one.
#pragma once

#include <QColor>
#include <QFont>

#include "platform/form_description.h"

namespace platform::linux_backend {

class DesignScale {
 public:
  DesignScale(double screenDpi, int designDpi) : factor_(screenDpi / designDpi) {}
  int operator()(int designPixels) const;

 private:
  double factor_;
};

QFont FontFor(const FontDescription& font, const DesignScale& scale);
QColor ColorFor(SystemColor color);

}  // namespace platform::linux_backend
