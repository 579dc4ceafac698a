// Qt sets only _NET_WM_ICON_NAME for a window's icon text; window managers and
// task bars that follow the older convention read WM_ICON_NAME.
#pragma once

#include <QString>
#include <QWindow>

namespace platform::linux_backend {

void SetWmIconName(WId window, const QString& name);

}  // namespace platform::linux_backend
