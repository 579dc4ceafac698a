#include "platform/application.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/windows_1252.h"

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
  const bool hasDetail = detail != nullptr && detail[0] != '\0';
  // One line, so that a terminal user and the tests see what the box says;
  // a terminal reads UTF-8.
  std::string line = text;
  if (hasDetail) line = text[0] == '\0' ? detail : line + " (" + detail + ")";
  std::fprintf(stderr, "%s\n", Utf8FromWindows1252(line).c_str());
  std::fflush(stderr);
  // The cause and its mend on a line of their own, below the text; a box
  // that has no text of its own shows them alone.
  std::string box = text;
  if (hasDetail) box = text[0] == '\0' ? detail : box + "\n" + detail;
  App().ShowErrorBox(box.c_str());
}

}  // namespace platform
