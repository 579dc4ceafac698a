// The XTest output: key events through the X server, which types them by its
// own keymap into whichever X (or XWayland) window has the focus. It keeps its
// own connection, so that its round trips never wait behind the window's
// traffic, and is its own receiver: it reports the server's keymap (setxkbmap
// at run time, a change of group), locks and keys held by others.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/keyboard/key_output.h"
#include "platform/linux/keyboard/key_receiver.h"
#include "platform/linux/keyboard/keymap_ptr.h"

struct _XDisplay;
struct xkb_context;

namespace platform::linux_backend {

class XTestOutput final : public KeyOutput, public KeyReceiver {
 public:
  // Connects to the display (nullptr: $DISPLAY) and checks for XTest and XKB;
  // nullptr with the reason in *error, the connection closed again.
  static std::unique_ptr<XTestOutput> Open(const char* displayName, std::string* error);
  ~XTestOutput() override;

  // The server's keymap and the layout in use, read with xkbcommon-x11.
  KeymapPtr ServerKeymap(std::uint32_t* layout);
  // The output's own connection (for the tests' tools).
  _XDisplay* Connection() const { return display_; }
  void Key(XkbKeycode keycode, bool press) override;
  void Flush() override;
  bool TypeCharacter(char32_t codePoint) override;
  void ReleaseAll() override;
  KeymapPtr ChangedKeymap(std::uint32_t* layout) override;
  unsigned LockedModifiers() override;
  void LockModifiers(unsigned mask, unsigned values) override;
  bool ScrollLockOn() override;
  bool HeldElsewhere(XkbKeycode keycode) override;

 private:
  XTestOutput() = default;
  bool Connect(const char* displayName, std::string* error);
  void ReadEvents();
  bool LoadKeymap();
  void FindSpareKeycodes();
  // The first keysym the server has for the key code.
  unsigned long BoundKeysym(unsigned char keycode);
  // Binds the spare key at index to keysym (0: every spare key of ours is
  // given back instead) in one change of the spare keys' whole span; false
  // when a new keymap has taken that key for one of its own.
  bool ChangeSpareKeys(std::size_t index, unsigned long keysym);

  std::recursive_mutex mutex_;
  _XDisplay* display_ = nullptr;
  xkb_context* context_ = nullptr;
  int xkbEventType_ = 0;
  int deviceId_ = -1;
  bool keymapStale_ = true;
  bool layoutMoved_ = false;
  KeymapPtr keymap_;
  std::uint32_t layout_ = 0;
  unsigned lockedMods_ = 0;
  std::array<bool, 256> down_{};
  // The server's keys as the last flush saw them, and whether nothing was sent since.
  std::array<char, 32> serverKeys_{};
  bool serverKeysFresh_ = false;
  // Whether a request went to the server since the last round trip.
  bool sentSinceSync_ = false;

  // Keycodes without symbols, bound to a character's keysym for TypeCharacter.
  // A client reads the changed keymap only after it has handled the change's
  // notice, some time later, so a binding stays until its slot is needed
  // again (the least recently used, and not within a second of its use);
  // all are given back at the end.
  //
  // Every change rewrites the symbols of the whole span from the lowest spare
  // key to the highest, the keys between them as the server has them. Xlib
  // forgets a change notice that comes in while it fetches the keys of an
  // earlier one, and fetches only the keys that notice named: a change of one
  // spare key right after another's would leave the second key unbound for
  // the client. With every notice naming the whole span, the fetch of any of
  // them brings every change the server made before it.
  struct SpareKey {
    unsigned char keycode = 0;
    unsigned long keysym = 0;  // 0: unbound
    std::chrono::steady_clock::time_point lastUse{};
  };
  std::vector<SpareKey> spares_;  // in the order of their key codes
};

}  // namespace platform::linux_backend
