#include "platform/linux/application/main_form.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "platform/linux/application/ansi_text.h"
#include "platform/linux/application/x11_icon_name.h"

namespace platform::linux_backend {
namespace {

double ScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
}

}  // namespace

MainForm::MainForm(const FormDescription& description, QIcon icon)
    : description_(description),
      scale_(ScreenDpi(), description.designPixelsPerInch),
      icon_(std::move(icon)),
      panel_(new BevelPanel(description.panel, scale_, this)) {
  const FormDescription& d = description_;
  setWindowTitle(FromAnsi(d.caption));
  setWindowIcon(icon_.Picture());
  if (d.showHint) {
    setToolTip(FromAnsi(d.hint));
    // The focus is in the application being typed into, never here: the hint
    // must show on a window that is not active.
    setAttribute(Qt::WA_AlwaysShowToolTips);
  }

  // The designed width and height are the outer size on Windows; here the
  // window manager adds its frame to the client area, whose designed size is
  // the client-aligned panel's.
  const bool panelFills = d.panel.align == ControlAlign::Client;
  const int frameWidth = panelFills ? d.width - d.panel.width : 0;
  const int frameHeight = panelFills ? d.height - d.panel.height : 0;
  resize(scale_(d.width - frameWidth), scale_(d.height - frameHeight));
  if (d.maxWidth > 0) setMaximumWidth(scale_(d.maxWidth - frameWidth));
  if (d.maxHeight > 0) setMaximumHeight(scale_(d.maxHeight - frameHeight));
  if (d.minWidth > 0) setMinimumWidth(scale_(d.minWidth - frameWidth));
  if (d.minHeight > 0) setMinimumHeight(scale_(d.minHeight - frameHeight));

  Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint;
  if (d.systemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (d.minimizeButton) flags |= Qt::WindowMinimizeButtonHint;
  if (d.maximizeButton) flags |= Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);
  // The focus stays in the application the user was in (on X11 the window
  // says it was shown without a user action: _NET_WM_USER_TIME 0).
  setAttribute(Qt::WA_ShowWithoutActivating);

  QPalette own = palette();
  own.setColor(QPalette::Window, ColorFor(d.color));
  own.setColor(QPalette::WindowText, ColorFor(d.font.color));
  setPalette(own);
  setAutoFillBackground(true);
  setFont(FontFor(d.font, scale_));

  if (panelFills) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel_);
  } else {
    panel_->setGeometry(scale_(d.panel.left), scale_(d.panel.top), scale_(d.panel.width),
                        scale_(d.panel.height));
  }
  // The menu key gives a context menu event of its own; Shift+F10 is the
  // other key that people know for it.
  auto* shiftF10 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
  connect(shiftF10, &QShortcut::activated, this, [this] {
    if (menuWanted_) menuWanted_(mapToGlobal(rect().center()));
  });

  // The native window exists from here on, so its properties can be set
  // before it is first shown.
  winId();
}

void MainForm::PlaceAndShow() {
  if (description_.position == FormPosition::ScreenCenter) {
    const QScreen* screen =
        this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
      const QRect area = screen->availableGeometry();
      move(area.center().x() - width() / 2, area.center().y() - height() / 2);
    }
  } else {
    move(scale_(description_.left), scale_(description_.top));
  }
  show();
}

void MainForm::OnMenuWanted(std::function<void(QPoint)> wanted) {
  menuWanted_ = std::move(wanted);
}

void MainForm::contextMenuEvent(QContextMenuEvent* event) {
  if (!menuWanted_) return QWidget::contextMenuEvent(event);
  event->accept();
  menuWanted_(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                          : mapToGlobal(rect().center()));
}

void MainForm::SetIconName(const QString& name) {
  // A Wayland window has one title, the caption: the icon name is X11's.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  setWindowIconText(name);  // _NET_WM_ICON_NAME
  SetWmIconName(winId(), name);
}

}  // namespace platform::linux_backend
