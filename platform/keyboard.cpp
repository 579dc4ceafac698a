/*
 * Holds the keyboard backend; Keyboard aborts with a line on standard error when none was set.
 */
#include "platform/keyboard.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
KeyboardApi* current = nullptr;
}

KeyboardApi& Keyboard() {
  if (current == nullptr) {
    std::fputs("zym-usb: no keyboard backend set\n", stderr);
    std::abort();
  }
  return *current;
}

void SetKeyboard(KeyboardApi* keyboard) { current = keyboard; }

}  // namespace platform
