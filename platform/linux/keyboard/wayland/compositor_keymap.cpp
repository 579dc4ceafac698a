/*
 * Connects to the Wayland compositor and wraps a KeymapListener in a watch whose calls are
 * serialized by one mutex. WaitForKeymap reads until the first keymap arrives or the timeout
 * passes. ChangedKeymap uses a deadline of now, so it reads without waiting for more. Once the
 * connection is reported lost, nothing more is read and the last keymap stays.
 */
#include "platform/linux/keyboard/wayland/compositor_keymap.h"

#include <mutex>

#include "platform/linux/keyboard/wayland/keymap_listener.h"
#include "platform/linux/keyboard/wayland/wayland_keyboard.h"
#include "platform/linux/keyboard/wayland/wayland_session.h"

namespace platform::linux_backend {
namespace {

class Watch final : public CompositorKeymapWatch {
 public:
  explicit Watch(WaylandSessionPtr session) : session_(std::move(session)), listener_(*session_) {}

  KeymapPtr WaitForKeymap(std::chrono::milliseconds timeout, std::uint32_t* layout) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Read(WaylandClock::now() + timeout, true);
    return listener_.Keymap(layout);
  }

  KeymapPtr ChangedKeymap(std::uint32_t* layout) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Read(WaylandClock::now(), false);
    return listener_.ChangedKeymap(layout);
  }

 private:
  // A compositor that went away takes its keymap with it: the last one stays
  // the one to type by, and nothing more is read.
  void Read(WaylandClock::time_point deadline, bool untilKeymap) {
    if (lost_) return;
    const Answer answer =
        untilKeymap ? listener_.WaitForKeymap(deadline) : listener_.Pump(deadline);
    lost_ = answer == Answer::Lost;
  }

  std::mutex mutex_;
  // Declared before listener_, so the session exists before the listener is built on it and is
  // destroyed after it.
  WaylandSessionPtr session_;
  KeymapListener listener_;
  bool lost_ = false;
};

}  // namespace

std::shared_ptr<CompositorKeymapWatch> WatchCompositorKeymap(std::string* error) {
  std::string reason;
  WaylandSessionPtr session = ConnectWayland(&reason);
  if (!session) {
    *error = reason + " (for its keymap)";
    return nullptr;
  }
  return std::make_shared<Watch>(std::move(session));
}

}  // namespace platform::linux_backend
