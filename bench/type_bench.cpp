// Types a text through a keyboard output as zym-usb types its readings
// (TypeText, wait flag set), into whichever window has the focus; for the
// typing speed against other tools. Every line is typed as it stands, then
// Enter.
//
//   zym-bench-type [--no-wait] [--wayland | --keyboard OUTPUT] FILE
//     --no-wait: the wait flag clear, no flush after each key event
//     --keyboard: the output of the table (default x11), opened with its
//                 keymap as zym-usb --keyboard OUTPUT opens it
//     --wayland:  --keyboard wayland
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "keys/key_events.h"
#include "keys/literal_keys.h"
#include "platform/keyboard.h"
#include "platform/keyboard_constants.h"
#include "platform/linux/keyboard/keyboard_choice.h"
#include "platform/linux/keyboard/linux_keyboard.h"

namespace {

void TypeLine(std::string_view line, bool wait) {
  SendKey32::TypeText(line, wait);
  SendKey32::PressKey(platform::VK_RETURN, 1, true, wait);
}

// Each line with its Enter; text after the last line end too.
void TypeLines(const std::string& text, bool wait) {
  std::size_t lineStart = 0;
  for (std::size_t end; (end = text.find('\n', lineStart)) != std::string::npos;
       lineStart = end + 1) {
    TypeLine(std::string_view(text).substr(lineStart, end - lineStart), wait);
  }
  if (lineStart < text.size()) TypeLine(std::string_view(text).substr(lineStart), wait);
}

}  // namespace

int main(int argc, char** argv) {
  bool wait = true;
  std::string output = "x11";
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    const std::string option = argv[arg];
    if (option == "--no-wait")
      wait = false;
    else if (option == "--wayland")
      output = "wayland";
    else if (option == "--keyboard" && arg + 1 < argc - 1)
      output = argv[++arg];
    else
      break;
  }
  if (arg != argc - 1 || platform::linux_backend::FindKeyboardOutput(output) == nullptr) {
    std::fprintf(stderr,
                 "usage: zym-bench-type [--no-wait] [--wayland | --keyboard OUTPUT] FILE\n");
    return 2;
  }
  std::ifstream in(argv[argc - 1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  static std::unique_ptr<platform::linux_backend::LinuxKeyboard> chosen;
  platform::linux_backend::KeyboardRequest request;
  request.output = output;
  chosen = platform::linux_backend::ChooseKeyboard(request, &error);
  if (!chosen) {
    std::fprintf(stderr, "zym-bench-type: %s\n", error.c_str());
    return 1;
  }
  platform::linux_backend::LinuxKeyboard& keyboard = *chosen;
  keyboard.SetMessageBox([](const char* message, const char*, platform::UINT) {
    std::fprintf(stderr, "zym-bench-type: %s\n", message);
  });
  platform::SetKeyboard(&keyboard);
  TypeLines(text, wait);
  keyboard.ReleaseHeldKeys();
  return 0;
}
