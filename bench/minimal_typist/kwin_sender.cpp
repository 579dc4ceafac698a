// Return through KWin's org_kde_kwin_fake_input (version 4, which has keys).
#include "bench/minimal_typist/key_sender.h"
#include "bench/minimal_typist/wayland_globals.h"
#include "fake_input_client.h"

namespace bench {
namespace {

// Holds the connection and the fake-input proxy from OpenKwinSender, and releases both when
// destroyed: the proxy first, since it belongs to the connection.
class KwinSender final : public KeySender {
 public:
  KwinSender(wl_display* display, org_kde_kwin_fake_input* input)
      : display_(display), input_(input) {}
  ~KwinSender() override {
    org_kde_kwin_fake_input_destroy(input_);
    wl_display_disconnect(display_);
  }

  // Both events are queued and then flushed together, so press and release leave in one write and
  // nothing waits for an answer.
  void SendReturn() override {
    org_kde_kwin_fake_input_keyboard_key(input_, kEvdevEnter, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(input_, kEvdevEnter, WL_KEYBOARD_KEY_STATE_RELEASED);
    wl_display_flush(display_);
  }
  // The round trip returns only after KWin has handled every request queued before it, the keys
  // included.
  void Finish() override { wl_display_roundtrip(display_); }

 private:
  wl_display* display_;
  org_kde_kwin_fake_input* input_;
};

}  // namespace

std::unique_ptr<KeySender> OpenKwinSender(std::string* error) {
  org_kde_kwin_fake_input* input = nullptr;
  wl_display* display = ConnectAndBind(
      {{&org_kde_kwin_fake_input_interface, 4, reinterpret_cast<void**>(&input)}}, error);
  if (display == nullptr) return nullptr;
  // KWin drops the events of a client that has not said who it is.
  org_kde_kwin_fake_input_authenticate(input, "zym-minimal-typist", "latency floor");
  // This round trip delivers the authentication and also shows whether KWin kept the connection; a
  // negative result means the connection was closed.
  if (wl_display_roundtrip(display) < 0) {
    *error = "KWin closed the connection";
    wl_display_disconnect(display);
    return nullptr;
  }
  return std::make_unique<KwinSender>(display, input);
}

}  // namespace bench
