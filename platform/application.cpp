#include "platform/application.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
Application* current = nullptr;
}

Application& App() {
  if (current == nullptr) {
    std::fputs("zym-usb: no application backend set\n", stderr);
    std::abort();
  }
  return *current;
}

void SetApplication(Application* application) { current = application; }

void ShowErrorBox(const char* text) {
  // One line, so that a terminal user and the tests see what the box says.
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  App().ShowErrorBox(text);
}

}  // namespace platform
