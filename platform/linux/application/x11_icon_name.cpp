#include "platform/linux/application/x11_icon_name.h"

#include <QByteArray>
#include <QGuiApplication>

// Xlib after Qt: its macros (None, Bool, Status...) would break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::linux_backend {

void SetWmIconName(WId window, const QString& name) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 != nullptr ? x11->display() : nullptr;
  if (display == nullptr || window == 0) return;
  // WM_ICON_NAME of type STRING is Latin-1.
  const QByteArray latin1 = name.toLatin1();
  XChangeProperty(display, static_cast<Window>(window), XA_WM_ICON_NAME, XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(latin1.constData()),
                  static_cast<int>(latin1.size()));
  XFlush(display);
}

}  // namespace platform::linux_backend
