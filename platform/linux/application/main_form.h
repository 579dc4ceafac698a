// The main form: a top-level Qt window built from the form description, with
// the panel filling its client area, and the application title as the
// window's icon name (what task bars show).
#pragma once

#include <QIcon>
#include <QWidget>
#include <functional>

#include "platform/application.h"
#include "platform/form_description.h"
#include "platform/linux/application/bevel_panel.h"

namespace platform::linux_backend {

class QtIcon final : public Icon {
 public:
  explicit QtIcon(QIcon icon) : icon_(std::move(icon)) {}
  const QIcon& Picture() const { return icon_; }

 private:
  QIcon icon_;
};

class MainForm final : public QWidget, public Form {
 public:
  MainForm(const FormDescription& description, QIcon icon);

  Panel& Panel1() override { return *panel_; }
  const Icon& FormIcon() const override { return icon_; }

  // Puts the form where the description says and shows it.
  void PlaceAndShow();
  // WM_ICON_NAME and _NET_WM_ICON_NAME.
  void SetIconName(const QString& name);
  // Asked for the window's menu at a point of the screen: a right-click, the
  // menu key, Shift+F10.
  void OnMenuWanted(std::function<void(QPoint)> wanted);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  FormDescription description_;
  DesignScale scale_;
  QtIcon icon_;
  BevelPanel* panel_;
  std::function<void(QPoint)> menuWanted_;
};

}  // namespace platform::linux_backend
