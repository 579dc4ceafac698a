// The compositor's keymap for the seat's keyboard, as the compositor sends it
// to its clients: the one listener of the program for it, on whichever
// connection needs it (the virtual keyboard's, to upload the same; KWin's
// output's; a connection of its own for the outputs whose device the
// compositor reads). A seat without a keyboard gains one when a device joins
// it, and the listener takes its keymap then; every new keymap after that
// comes in the same way.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/keyboard/keymap_ptr.h"
#include "platform/linux/keyboard/wayland/display_pump.h"

struct wl_keyboard;

namespace platform::linux_backend {

class WaylandSession;

class KeymapListener {
 public:
  // Listens on the session's seat from now on; the session outlives it.
  explicit KeymapListener(WaylandSession& session);
  KeymapListener(const KeymapListener&) = delete;
  KeymapListener& operator=(const KeymapListener&) = delete;
  ~KeymapListener();

  // Reads what the compositor has sent until the deadline (one already past:
  // only what has come); Lost once the connection is broken.
  Answer Pump(WaylandClock::time_point deadline);
  // Reads until the first keymap that compiles is there, at most until the
  // deadline.
  Answer WaitForKeymap(WaylandClock::time_point deadline);
  // Reads until the compositor has sent a keymap, or has answered a round
  // trip without one: what a new keyboard object gets at once.
  Answer ReadFirstKeymap();

  // The keymap and the layout in use; nullptr before the first.
  KeymapPtr Keymap(std::uint32_t* layout);
  // The same when either changed since the last call of this or Keymap,
  // else nullptr.
  KeymapPtr ChangedKeymap(std::uint32_t* layout);
  // The last keymap's text as it came (empty before the first).
  const std::string& Text() const { return text_; }

 private:
  void Follow(std::uint32_t capabilities);
  void Release();
  static void OnKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size);
  static void OnModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t, std::uint32_t group);

  WaylandSession& session_;
  wl_keyboard* keyboard_ = nullptr;
  bool received_ = false;  // a keymap event came, one that compiles or not
  std::string text_;
  KeymapPtr keymap_;
  std::uint32_t layout_ = 0;
  bool changed_ = false;
};

}  // namespace platform::linux_backend
