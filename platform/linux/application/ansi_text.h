// The program's texts are Windows-1252 bytes; Qt wants Unicode.
#pragma once

#include <QString>

namespace platform::linux_backend {

QString FromAnsi(const char* text);

}  // namespace platform::linux_backend
