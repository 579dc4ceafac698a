#include "platform/application.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
Application* current = nullptr;
// Main thread only: the platform reports there, and the hold reads there.
unsigned holdCauses = 0;
std::function<void()> holdCauseListener;
}  // namespace

Application& App() {
  if (current == nullptr) {
    std::fputs("zym-usb: no application backend set\n", stderr);
    std::abort();
  }
  return *current;
}

void SetApplication(Application* application) {
  current = application;
}

void SetHoldCause(HoldCause cause, bool present) {
  const unsigned causes =
      present ? holdCauses | HoldCauseBit(cause) : holdCauses & ~HoldCauseBit(cause);
  if (causes == holdCauses) return;
  holdCauses = causes;
  if (holdCauseListener) holdCauseListener();
}

unsigned HoldCauses() {
  return holdCauses;
}

void SetHoldCauseListener(std::function<void()> listener) {
  holdCauseListener = std::move(listener);
}

void ResetHoldCauses() {
  holdCauses = 0;
  holdCauseListener = nullptr;
}

void ShowErrorBox(const char* text) {
  ShowErrorBox(text, nullptr);
}

void ShowErrorBox(const char* text, const char* detail) {
  // One line, so that a terminal user and the tests see what the box says.
  if (detail != nullptr && detail[0] != '\0' && text[0] == '\0') {
    std::fprintf(stderr, "%s\n", detail);  // an empty box: the detail is the whole line
  } else if (detail != nullptr && detail[0] != '\0') {
    std::fprintf(stderr, "%s (%s)\n", text, detail);
  } else {
    std::fprintf(stderr, "%s\n", text);
  }
  std::fflush(stderr);
  App().ShowErrorBox(text);
}

}  // namespace platform
