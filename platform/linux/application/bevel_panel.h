// The form's one panel: a caption on a coloured ground inside an optional
// single-line border and a raised and a lowered bevel, drawn as Windows does.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/application.h"
#include "platform/form_description.h"
#include "platform/linux/application/form_style.h"

namespace platform::linux_backend {

class BevelPanel final : public QWidget, public Panel {
 public:
  BevelPanel(const PanelDescription& description, const DesignScale& scale, QWidget* parent);

  void SetCaption(const char* text) override;
  const QString& Caption() const { return caption_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PanelDescription description_;
  QString caption_;
  QColor color_;
  int lineWidth_;
};

}  // namespace platform::linux_backend
