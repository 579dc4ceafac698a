// Types a text through SendKeys and the X11 keyboard backend, as zym-usb types
// its readings (wait flag set), into whichever window has the focus; for the
// typing speed against other tools. Every character of the text is typed as
// itself, line ends as Enter.
//
//   zym-bench-type [--no-wait] [--wayland] FILE
//     --no-wait: the wait flag clear, no flush after each key event
//     --wayland: through the compositor's virtual keyboard, as zym-usb
//                --keyboard wayland types
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "keys/literal_keys.h"
#include "keys/send_keys.h"
#include "platform/keyboard.h"
#include "platform/linux/keyboard/wayland/wayland_keyboard.h"
#include "platform/linux/keyboard/x11_keyboard.h"

namespace {

// Line ends as Enter, everything else as it stands.
std::string KeyString(const std::string& text) {
  std::string keys;
  std::size_t lineStart = 0;
  for (std::size_t end; (end = text.find('\n', lineStart)) != std::string::npos;
       lineStart = end + 1) {
    keys += SendKey32::LiteralKeys(std::string_view(text).substr(lineStart, end - lineStart));
    keys += '~';
  }
  keys += SendKey32::LiteralKeys(std::string_view(text).substr(lineStart));
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  bool wait = true;
  bool wayland = false;
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    const std::string option = argv[arg];
    if (option == "--no-wait")
      wait = false;
    else if (option == "--wayland")
      wayland = true;
    else
      break;
  }
  if (arg != argc - 1) {
    std::fprintf(stderr, "usage: zym-bench-type [--no-wait] [--wayland] FILE\n");
    return 2;
  }
  std::ifstream in(argv[argc - 1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static platform::linux_backend::X11Keyboard keyboard;
  std::string error;
  if (!keyboard.Open(nullptr, &error)) {
    std::fprintf(stderr, "zym-bench-type: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<platform::linux_backend::KeyOutput> output;
  if (wayland) {
    auto session = platform::linux_backend::ConnectWayland(&error);
    const std::string keymap =
        session != nullptr ? platform::linux_backend::CompositorKeymap(*session) : "";
    if (!keymap.empty())
      output = platform::linux_backend::OpenVirtualKeyboard(std::move(session), keymap, &error);
    if (output == nullptr) {
      std::fprintf(stderr, "zym-bench-type: %s\n", error.empty() ? "no keymap" : error.c_str());
      return 1;
    }
    keyboard.SetOutput(output.get());
  }
  keyboard.SetMessageBox([](const char* message, const char*, platform::UINT) {
    std::fprintf(stderr, "zym-bench-type: %s\n", message);
  });
  platform::SetKeyboard(&keyboard);
  const std::string keys = KeyString(text);
  const bool ok = SendKey32::SendKeys(keys.c_str(), wait);
  keyboard.ReleaseHeldKeys();
  return ok ? 0 : 1;
}
