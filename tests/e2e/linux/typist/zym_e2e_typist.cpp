// Drives the keyboard through XTest and SendKeys, for the end-to-end cases
// of the keyboard alone (every character a layout has, named keys).
//
//   zym-e2e-typist --scan        prints "<byte> <VkKeyScanA result>" in hex for
//                                the bytes 0x20 to 0xFF
//   zym-e2e-typist --unicode TEXT
//                                types each character of TEXT (Windows-1252)
//                                through SendInput's Unicode records, then Enter
//   zym-e2e-typist --protocol-error KEYS
//                                makes the X server refuse a request on the
//                                keyboard's connection, then types KEYS
//   zym-e2e-typist KEYS...       types each key string with SendKeys
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "keys/send_keys.h"
#include "platform/keyboard.h"
#include "platform/keyboard_constants.h"
#include "platform/linux/keyboard/linux_keyboard.h"
#include "platform/linux/keyboard/xtest/xtest_output.h"
#include "platform/windows_1252.h"

int main(int argc, char** argv) {
  std::string error;
  std::shared_ptr<platform::linux_backend::XTestOutput> xtest =
      platform::linux_backend::XTestOutput::Open(nullptr, &error);
  if (!xtest) {
    std::fprintf(stderr, "zym-e2e-typist: %s\n", error.c_str());
    return 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--protocol-error") == 0) {
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(xtest->Connection(), 0, 1, &none, 1);  // key code 0: BadValue
    XSync(xtest->Connection(), False);
    argv[1] = argv[2];
    argc = 2;
  }
  std::uint32_t layout = 0;
  auto keymap = xtest->ServerKeymap(&layout);
  static platform::linux_backend::LinuxKeyboard keyboard(xtest, xtest, std::move(keymap), layout);
  platform::SetKeyboard(&keyboard);
  if (argc == 2 && std::strcmp(argv[1], "--scan") == 0) {
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
      const auto result = static_cast<unsigned short>(keyboard.VkKeyScanA(static_cast<char>(byte)));
      std::printf("%02x %04x\n", byte, result);
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--unicode") == 0) {
    int failed = 0;
    for (const char* c = argv[2]; *c != '\0'; ++c) {
      platform::INPUT inputs[2];
      for (platform::INPUT& input : inputs) {
        input.type = platform::INPUT_KEYBOARD;
        input.ki.wScan = static_cast<platform::WORD>(
            platform::Windows1252ToUnicode(static_cast<unsigned char>(*c)));
        input.ki.dwFlags = platform::KEYEVENTF_UNICODE;
      }
      inputs[1].ki.dwFlags |= platform::KEYEVENTF_KEYUP;
      if (keyboard.SendInput(2, inputs, sizeof(platform::INPUT)) != 2) {
        std::fprintf(stderr, "zym-e2e-typist: SendInput refused 0x%02x\n",
                     static_cast<unsigned char>(*c));
        ++failed;
      }
    }
    SendKey32::SendKeys("~", true);
    keyboard.ReleaseHeldKeys();
    return failed == 0 ? 0 : 1;
  }
  for (int i = 1; i < argc; ++i) SendKey32::SendKeys(argv[i], true);
  keyboard.ReleaseHeldKeys();
  return 0;
}
