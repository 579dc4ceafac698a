// Presses and releases keys through KWin's fake input, as the user's own
// keyboard would (Caps Lock before a case): the headless KWin has no keyboard.
//
//   zym-kwin-key EVDEV_CODE...
//
// KWin grants the fake input only to a program that an installed menu entry
// names; the cases write one for this program.
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake_input_client.h"

namespace {

org_kde_kwin_fake_input* fakeInput = nullptr;

void OnGlobal(void*, wl_registry* registry, std::uint32_t id, const char* interface,
              std::uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
    fakeInput = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, id, &org_kde_kwin_fake_input_interface, 4));
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

int main(int argc, char** argv) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "zym-kwin-key: cannot connect to the compositor\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, nullptr);
  wl_display_roundtrip(display);
  if (fakeInput == nullptr) {
    std::fprintf(stderr, "zym-kwin-key: KWin offers no fake input to this program\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fakeInput, "zym-kwin-key", "end-to-end tests");
  for (int i = 1; i < argc; ++i) {
    const auto code = static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10));
    org_kde_kwin_fake_input_keyboard_key(fakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(fakeInput, code, WL_KEYBOARD_KEY_STATE_RELEASED);
  }
  const bool done = wl_display_roundtrip(display) >= 0;
  wl_display_disconnect(display);
  return done ? 0 : 1;
}
