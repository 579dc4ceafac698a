// One key through one keyboard output, with nothing between the line and the
// output: the least a typist must do at each carriage return.
#pragma once

#include <memory>
#include <string>

namespace bench {

class KeySender {
 public:
  virtual ~KeySender() = default;
  // Presses and lets go of Return, and has both on their way at once.
  virtual void SendReturn() = 0;
  // Returns once everything sent has reached the server or compositor.
  virtual void Finish() = 0;
};

// Each returns nullptr with the reason in *error.
std::unique_ptr<KeySender> OpenXTestSender(std::string* error);
std::unique_ptr<KeySender> OpenVirtualKeyboardSender(std::string* error);
std::unique_ptr<KeySender> OpenMutterSender(std::string* error);
std::unique_ptr<KeySender> OpenKwinSender(std::string* error);

// Return as evdev numbers it; xkb key codes are 8 more.
constexpr unsigned kEvdevEnter = 28;

}  // namespace bench
