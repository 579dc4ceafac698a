// The uinput output: one virtual keyboard of the kernel (/dev/uinput), created
// at start-up and kept for the whole run. Every reader of input devices (a
// Wayland compositor, the X server's libinput) takes its keys as from a real
// keyboard and types them by its own keymap, which the layout engine is given.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/keyboard/key_output.h"
#include "platform/linux/keyboard/key_pace.h"

namespace platform::linux_backend {

class UinputOutput final : public KeyOutput {
 public:
  // ioctl(2) on the device; tests put their own in to check the set-up.
  using Ioctl = std::function<int(int fd, unsigned long request, unsigned long arg)>;

  // Opens /dev/uinput and creates the keyboard; nullptr with *error.
  static std::unique_ptr<UinputOutput> Open(std::string* error);
  // The same on a descriptor opened elsewhere (a test's, in place of the
  // device), which the output then owns.
  static std::unique_ptr<UinputOutput> OnDescriptor(int fd, Ioctl ioctl, std::string* error);
  ~UinputOutput() override;

  void Key(XkbKeycode keycode, bool press) override;
  bool TypeCharacter(char32_t) override { return false; }
  void Flush() override {}  // a write returns once the kernel has passed it on
  // Lets go of every key, then destroys the device.
  void ReleaseAll() override;

 private:
  UinputOutput(int fd, Ioctl ioctl);
  bool Create(std::string* error);
  void WaitForReaders();
  // One key event with its report; false when the kernel did not take it,
  // said on standard error once until a key goes out again.
  bool WriteKey(unsigned short code, bool press);
  bool Write(unsigned short type, unsigned short code, int value);

  std::mutex mutex_;
  int fd_ = -1;
  Ioctl ioctl_;
  bool created_ = false;
  bool readersWaitedFor_ = false;
  std::string sysName_;
  std::chrono::steady_clock::time_point createdAt_;
  // The keys the kernel has taken as down: a press or release that did not
  // go out changes nothing here.
  std::array<bool, 256> down_{};
  KeyPace pace_;
  bool writeFailed_ = false;  // and told so
};

}  // namespace platform::linux_backend
