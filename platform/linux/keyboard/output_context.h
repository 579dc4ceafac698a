// What the outputs' probes and opens share, what an open is given, and what
// it gives back: the output with its receiver, the keymap it types by, the
// layout in use and where the keymap came from.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/linux/keyboard/key_output.h"
#include "platform/linux/keyboard/key_receiver.h"
#include "platform/linux/keyboard/keymap_ptr.h"
#include "platform/linux/keyboard/wayland/wayland_keyboard.h"

namespace platform::linux_backend {

// The keymap --layout names, compiled before the open; without --layout the
// open finds the receiver's own.
struct NamedKeymap {
  KeymapPtr keymap;
  std::string name;  // "de:nodeadkeys"
};

// What the probes and opens share: the connection to the compositor, made
// when first asked for, and the keymap that --layout names.
class OutputContext {
 public:
  OutputContext() = default;
  explicit OutputContext(NamedKeymap named) : named_(std::move(named)) {}

  // The compositor named by $WAYLAND_DISPLAY; nullptr when none answers.
  WaylandSession* Wayland();
  // Hands the connection over to an output that keeps it.
  WaylandSessionPtr TakeWayland();
  const std::string& WaylandError() const { return waylandError_; }
  // Whether the session is a Wayland one ($WAYLAND_DISPLAY set).
  static bool WaylandSessionHere();

  // --layout's keymap; nullptr without --layout.
  const NamedKeymap* Named() const { return named_.keymap ? &named_ : nullptr; }

 private:
  bool tried_ = false;
  WaylandSessionPtr wayland_;
  std::string waylandError_;
  NamedKeymap named_;
};

// An output as its open gives it.
struct OpenedOutput {
  std::shared_ptr<KeyOutput> output;  // nullptr: the open failed
  // What reports the receiver's keymap, locks and held keys back; nullptr
  // for a keyboard of its own that nobody else presses or locks.
  std::shared_ptr<KeyReceiver> receiver;
  KeymapPtr keymap;
  std::uint32_t layout = 0;
  // For the start-up line: "the compositor's", "--layout de:nodeadkeys".
  std::string keymapSource;
  // Whether the keymap the receiver reports is typed by from then on
  // (not with --layout).
  bool followKeymap = true;
};

// The keymap an output types by: the one --layout names, else its own, which
// own puts into *opened; false when own finds none (with its reason). It sets
// no receiver.
bool ChooseKeymap(const OutputContext& context, OpenedOutput* opened,
                  const std::function<bool(OpenedOutput*)>& own);

}  // namespace platform::linux_backend
