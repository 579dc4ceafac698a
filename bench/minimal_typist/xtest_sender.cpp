// Return through XTest, flushed at once.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "bench/minimal_typist/key_sender.h"

namespace bench {
namespace {

// The Return key code is looked up once in the server's keymap when the sender is built, and that
// code is used for every key after.
class XTestSender final : public KeySender {
 public:
  explicit XTestSender(Display* display)
      : display_(display), key_(XKeysymToKeycode(display, XK_Return)) {}
  ~XTestSender() override { XCloseDisplay(display_); }

  // CurrentTime asks the server to act at once. XFlush sends both events without waiting for a
  // reply; the waiting is left to Finish, whose XSync returns once the server has handled them.
  void SendReturn() override {
    XTestFakeKeyEvent(display_, key_, True, CurrentTime);
    XTestFakeKeyEvent(display_, key_, False, CurrentTime);
    XFlush(display_);
  }
  void Finish() override { XSync(display_, False); }

 private:
  Display* display_;
  KeyCode key_;
};

}  // namespace

std::unique_ptr<KeySender> OpenXTestSender(std::string* error) {
  Display* display = XOpenDisplay(nullptr);
  int event = 0, failure = 0, major = 0, minor = 0;
  if (display == nullptr || !XTestQueryExtension(display, &event, &failure, &major, &minor)) {
    *error = "no X display with XTEST";
    if (display != nullptr) XCloseDisplay(display);
    return nullptr;
  }
  return std::make_unique<XTestSender>(display);
}

}  // namespace bench
