// Drives the X11 keyboard backend through SendKeys, for the end-to-end cases
// of the keyboard alone (every character a layout has, named keys).
//
//   zym-e2e-typist --scan        prints "<byte> <VkKeyScanA result>" in hex for
//                                the bytes 0x20 to 0xFF
//   zym-e2e-typist KEYS...       types each key string with SendKeys
#include <cstdio>
#include <cstring>
#include <string>

#include "keys/send_keys.h"
#include "platform/keyboard.h"
#include "platform/linux/keyboard/linux_keyboard.h"
#include "platform/linux/keyboard/xtest_output.h"

int main(int argc, char** argv) {
  std::string error;
  auto xtest = platform::linux_backend::XTestOutput::Open(nullptr, &error);
  if (!xtest) {
    std::fprintf(stderr, "zym-e2e-typist: %s\n", error.c_str());
    return 1;
  }
  std::uint32_t layout = 0;
  auto keymap = xtest->ServerKeymap(&layout);
  static platform::linux_backend::LinuxKeyboard keyboard(std::move(xtest), std::move(keymap),
                                                         layout);
  platform::SetKeyboard(&keyboard);
  if (argc == 2 && std::strcmp(argv[1], "--scan") == 0) {
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
      const auto result = static_cast<unsigned short>(keyboard.VkKeyScanA(static_cast<char>(byte)));
      std::printf("%02x %04x\n", byte, result);
    }
    return 0;
  }
  for (int i = 1; i < argc; ++i) SendKey32::SendKeys(argv[i], true);
  keyboard.ReleaseHeldKeys();
  return 0;
}
