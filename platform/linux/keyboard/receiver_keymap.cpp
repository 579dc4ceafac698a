/*
 * Finds the keymap that an output's keys are typed by when the output cannot report one. Listen
 * starts watching the Wayland compositor before the device exists, and Complete afterwards hands
 * ChooseKeymap a callback that takes the keymap from that watch, or else from the X server.
 * Whichever supplies the keymap becomes the output's receiver.
 */
#include "platform/linux/keyboard/receiver_keymap.h"

#include "platform/linux/keyboard/xtest/xtest_output.h"

namespace platform::linux_backend {

bool ReceiverKeymap::Listen(const OutputContext& context, std::string* error) {
  // Returns true and leaves watch_ empty when a layout is named or there is no Wayland session.
  if (context.Named() != nullptr || !OutputContext::WaylandSessionHere()) return true;
  watch_ = WatchCompositorKeymap(error);
  return watch_ != nullptr;
}

bool ReceiverKeymap::Complete(const OutputContext& context, OpenedOutput* opened,
                              std::string* error) {
  return ChooseKeymap(context, opened, [&](OpenedOutput* own) {
    if (watch_) return AwaitCompositorKeymap(std::move(watch_), own, error);
    // Without Wayland the keys reach the X server: its keymap is the one, and
    // it reports locks and keys held as it does for XTest.
    std::shared_ptr<XTestOutput> server = XTestOutput::Open(nullptr, error);
    if (!server) return false;
    own->keymap = server->ServerKeymap(&own->layout);
    own->keymapSource = "the X server's";
    own->receiver = std::move(server);
    return true;
  });
}

bool AwaitCompositorKeymap(std::shared_ptr<CompositorKeymapWatch> watch, OpenedOutput* opened,
                           std::string* error) {
  opened->keymap = watch->WaitForKeymap(kKeymapWait, &opened->layout);
  // With kKeymapWait at 3000 ms, the message below reads 3 s.
  if (!opened->keymap) {
    *error = "the Wayland compositor sent no keymap to type by within " +
             std::to_string(kKeymapWait.count() / 1000) +
             " s: name it with --layout LAYOUT[:VARIANT]";
    return false;
  }
  opened->keymapSource = "the compositor's";
  opened->receiver = std::move(watch);
  return true;
}

}  // namespace platform::linux_backend
