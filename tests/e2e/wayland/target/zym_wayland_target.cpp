// A native Wayland window for the end-to-end tests: it takes the keyboard
// focus, decodes every key with the keymap the compositor sends, and records
// what it receives.
//
//   zym-wayland-target --out TEXT --events EVENTS --ready FILE [--seat-keyboard LAYOUT]
//                      [--read-every MS]
//
// TEXT gets the typed text as UTF-8, Enter as a newline. EVENTS gets one line
// per event, stamped with CLOCK_MONOTONIC in nanoseconds:
//   NS key KEYCODE press|release KEYSYM     NS mods DEPRESSED LATCHED LOCKED GROUP
//   NS keymap    NS nokeymap                 NS enter KEYCODE...      NS leave
// FILE is created once the window has the keyboard focus.
//
// --seat-keyboard stands in for the machine's physical keyboard, which the
// headless compositor has none of: a virtual keyboard with the layout
// (LAYOUT[:VARIANT]) that never types. sway keeps the keymap a virtual
// keyboard brings, so this is how a test sets the seat's layout.
//
// --read-every stands in for a busy window: it reads its socket only once
// every MS milliseconds, one buffer's worth at a time.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "virtual_keyboard_v1_client.h"
#include "xdg_shell_client.h"

namespace {

// A Wayland client that opens one xdg toplevel and logs what its keyboard receives. Target holds
// all the shared state, and every listener gets it as its data pointer. main binds the globals
// with one registry roundtrip, optionally adds the seat's virtual keyboard, and commits an empty
// surface. It waits for the first configure before it attaches a white buffer, then dispatches
// until the toplevel is closed. A keymap event replaces the xkb state, modifier events update it,
// key events are decoded through it, and an enter event writes the ready file.
struct Target {
  wl_display* display = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* wmBase = nullptr;
  zwp_virtual_keyboard_manager_v1* virtualKeyboards = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_keyboard* keyboard = nullptr;
  bool configured = false;
  bool closed = false;

  // Shared by the compositor's keymaps and the seat keyboard's keymap in AddSeatKeyboard.
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  // Both stay null until the first keymap event and again after a nokeymap event; OnKey and
  // OnModifiers check state for null before using it.
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;

  FILE* text = nullptr;
  FILE* events = nullptr;
  // Empty means no ready file is written on enter.
  std::string readyPath;
};

long long Now() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // For example, 2 s and 5 ns gives 2000000005.
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Exits with status 1 and no cleanup; used for every unrecoverable error.
void Fail(const char* what) {
  std::fprintf(stderr, "zym-wayland-target: %s\n", what);
  std::exit(1);
}

// -- the keyboard ---------------------------------------------------------
void OnKeymap(void* data, wl_keyboard*, uint32_t format, int fd, uint32_t size) {
  auto* t = static_cast<Target*>(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP) {
    // Newer wlroots says so when the seat's last keyboard has gone; keys that
    // come before the next keymap are recorded without a name.
    close(fd);
    if (t->state != nullptr) xkb_state_unref(t->state);
    if (t->keymap != nullptr) xkb_keymap_unref(t->keymap);
    t->state = nullptr;
    t->keymap = nullptr;
    std::fprintf(t->events, "%lld nokeymap\n", Now());
    std::fflush(t->events);
    return;
  }
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) Fail("the keymap is not XKB text");
  // The protocol hands the keymap over as a file descriptor to map; the fd is closed at once
  // because the mapping keeps the pages.
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) Fail("cannot map the keymap");
  xkb_keymap* keymap =
      xkb_keymap_new_from_string(t->context, static_cast<const char*>(map),
                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  // The compiled keymap no longer needs the text, so the mapping is dropped before the old state
  // is replaced.
  munmap(map, size);
  if (keymap == nullptr) Fail("the compositor's keymap does not compile");
  if (t->state != nullptr) xkb_state_unref(t->state);
  if (t->keymap != nullptr) xkb_keymap_unref(t->keymap);
  t->keymap = keymap;
  // A fresh state has no modifiers; the compositor's next modifiers event sets them.
  t->state = xkb_state_new(keymap);
  std::fprintf(t->events, "%lld keymap\n", Now());
  std::fflush(t->events);
}

void OnEnter(void* data, wl_keyboard*, uint32_t, wl_surface*, wl_array* keys) {
  auto* t = static_cast<Target*>(data);
  std::fprintf(t->events, "%lld enter", Now());
  // The array holds uint32 key codes and its size is in bytes, so the loop steps by element; a
  // size of 8 gives two keys.
  for (const uint32_t* key = static_cast<const uint32_t*>(keys->data);
       reinterpret_cast<const char*>(key) < static_cast<const char*>(keys->data) + keys->size;
       ++key)
    std::fprintf(t->events, " %u", *key + 8);
  std::fprintf(t->events, "\n");
  std::fflush(t->events);
  // Reopening with "w" truncates, so each enter leaves the same empty file behind.
  if (!t->readyPath.empty()) {
    FILE* ready = std::fopen(t->readyPath.c_str(), "w");
    if (ready != nullptr) std::fclose(ready);
  }
}

void OnLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
  auto* t = static_cast<Target*>(data);
  std::fprintf(t->events, "%lld leave\n", Now());
  std::fflush(t->events);
}

void OnKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  auto* t = static_cast<Target*>(data);
  const long long now = Now();
  const xkb_keycode_t keycode = key + 8;
  const bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  // Stays "-" when there is no keymap, which is how keys without a name are logged.
  char name[64] = "-";
  if (t->state != nullptr) {
    // xkb returns NoSymbol when the key has no keysym or more than one.
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(t->state, keycode);
    xkb_keysym_get_name(sym, name, sizeof name);
    if (press) {
      // Enter goes out as "\n" instead of the carriage return that xkb's UTF-8 for Return would
      // give.
      if (sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter) {
        std::fputc('\n', t->text);
      } else {
        // A return value of 0 means the key produces no text, such as Shift, and nothing is
        // written.
        char utf8[16];
        if (xkb_state_key_get_utf8(t->state, keycode, utf8, sizeof utf8) > 0)
          std::fputs(utf8, t->text);
      }
      std::fflush(t->text);
    }
  }
  // Releases are logged too, named through the current state.
  std::fprintf(t->events, "%lld key %u %s %s\n", now, keycode, press ? "press" : "release", name);
  std::fflush(t->events);
}

void OnModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                 uint32_t locked, uint32_t group) {
  auto* t = static_cast<Target*>(data);
  // The depressed, latched and locked masks go into the base, latched and locked modifier slots;
  // the group becomes the locked layout, with the base and latched layouts left at zero.
  if (t->state != nullptr) xkb_state_update_mask(t->state, depressed, latched, locked, 0, 0, group);
  std::fprintf(t->events, "%lld mods %u %u %u %u\n", Now(), depressed, latched, locked, group);
  std::fflush(t->events);
}

// Repeat rate and delay are ignored; this client makes no repeats, so only the compositor's key
// events are logged.
void OnRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {OnKeymap, OnEnter,     OnLeave,
                                                OnKey,    OnModifiers, OnRepeatInfo};

void OnCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  auto* t = static_cast<Target*>(data);
  // The null check keeps a second capabilities event from creating another wl_keyboard with a
  // second listener.
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && t->keyboard == nullptr) {
    t->keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(t->keyboard, &kKeyboardListener, t);
  }
}
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {OnCapabilities, OnSeatName};

// -- the window -----------------------------------------------------------
void OnPing(void*, xdg_wm_base* base, uint32_t serial) {
  // Answering pings keeps the compositor from treating the window as unresponsive.
  xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {OnPing};

void OnSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  auto* t = static_cast<Target*>(data);
  // The configure must be acknowledged before the next commit; configured releases main's wait so
  // the buffer can be attached.
  xdg_surface_ack_configure(surface, serial);
  t->configured = true;
}
const xdg_surface_listener kSurfaceListener = {OnSurfaceConfigure};

// Suggested sizes are ignored; the buffer is a fixed 320x200.
void OnToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void OnToplevelClose(void* data, xdg_toplevel*) {
  // Ends the main loop, and main returns 0.
  static_cast<Target*>(data)->closed = true;
}
void OnConfigureBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void OnWmCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {OnToplevelConfigure, OnToplevelClose,
                                                 OnConfigureBounds, OnWmCapabilities};

void OnGlobal(void* data, wl_registry* registry, uint32_t id, const char* interface, uint32_t) {
  auto* t = static_cast<Target*>(data);
  const std::string_view name = interface;
  if (name == wl_compositor_interface.name)
    t->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, id, &wl_compositor_interface, 4));
  else if (name == wl_shm_interface.name)
    t->shm = static_cast<wl_shm*>(wl_registry_bind(registry, id, &wl_shm_interface, 1));
  else if (name == wl_seat_interface.name && t->seat == nullptr)
    t->seat = static_cast<wl_seat*>(wl_registry_bind(registry, id, &wl_seat_interface, 5));
  else if (name == xdg_wm_base_interface.name)
    t->wmBase =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, id, &xdg_wm_base_interface, 1));
  else if (name == zwp_virtual_keyboard_manager_v1_interface.name)
    t->virtualKeyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, id, &zwp_virtual_keyboard_manager_v1_interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// A plain white buffer: a window is shown only once it has content.
wl_buffer* WhiteBuffer(Target& t, int width, int height) {
  // XRGB8888 takes 4 bytes per pixel: 320x200 gives a stride of 1280 and a size of 256000.
  const int stride = width * 4;
  const int size = stride * height;
  const int fd = memfd_create("zym-wayland-target", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) Fail("cannot create the window's buffer");
  void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) Fail("cannot map the window's buffer");
  // Every byte set to 0xFF gives white.
  std::memset(pixels, 0xFF, size);
  munmap(pixels, size);
  wl_shm_pool* pool = wl_shm_create_pool(t.shm, fd, size);
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  // Destroying the pool and closing the fd leaves the buffer usable; the pool's memory stays until
  // its buffers are gone.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

// The stand-in physical keyboard.
void AddSeatKeyboard(Target& t, const std::string& layout) {
  if (t.virtualKeyboards == nullptr) Fail("the compositor offers no virtual keyboard");
  // "fr:azerty" gives name "fr" and variant "azerty"; "de" gives an empty variant.
  const std::size_t colon = layout.find(':');
  const std::string name = layout.substr(0, colon);
  const std::string variant = colon == std::string::npos ? "" : layout.substr(colon + 1);
  xkb_rule_names names = {"evdev", "pc105", name.c_str(), variant.c_str(), ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(t.context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) Fail("no such layout");
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  // The size counts the terminating NUL, since the keymap text is sent as a NUL-terminated string.
  const size_t size = std::strlen(text) + 1;
  const int fd = memfd_create("zym-wayland-seat-keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) Fail("cannot write a keymap");
  // This keyboard is kept for the life of the process and never sends a key, so the seat keeps its
  // keymap.
  zwp_virtual_keyboard_v1* keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(t.virtualKeyboards, t.seat);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
  // libwayland duplicates the fd when it marshals the request, so it can be closed right away.
  close(fd);
  std::free(text);
  xkb_keymap_unref(keymap);
}

// One read of what the compositor has sent, without waiting for more.
bool ReadOnce(wl_display* display) {
  // prepare_read fails while events are queued; they are dispatched first so the read can be
  // announced.
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) return false;
  }
  pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
  // A timeout of 0 takes only what has already arrived; without data, the announced read is
  // cancelled so other readers are not blocked.
  if (poll(&fd, 1, 0) > 0) return wl_display_read_events(display) == 0;
  wl_display_cancel_read(display);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Target t;
  const char* textPath = nullptr;
  const char* eventsPath = nullptr;
  std::string seatLayout;
  long readEveryMs = 0;
  // Each option needs a value; an unknown option or a missing value ends in the usage message.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--out" && i + 1 < argc)
      textPath = argv[++i];
    else if (arg == "--events" && i + 1 < argc)
      eventsPath = argv[++i];
    else if (arg == "--ready" && i + 1 < argc)
      t.readyPath = argv[++i];
    else if (arg == "--seat-keyboard" && i + 1 < argc)
      seatLayout = argv[++i];
    else if (arg == "--read-every" && i + 1 < argc)
      readEveryMs = std::atol(argv[++i]);
    else
      Fail(
          "usage: zym-wayland-target --out TEXT --events EVENTS --ready FILE [--seat-keyboard "
          "LAYOUT] [--read-every MS]");
  }
  // --ready is optional; without it, enter writes no file.
  if (textPath == nullptr || eventsPath == nullptr) Fail("--out and --events are needed");
  t.text = std::fopen(textPath, "w");
  t.events = std::fopen(eventsPath, "w");
  if (t.text == nullptr || t.events == nullptr) Fail("cannot open the output files");

  t.display = wl_display_connect(nullptr);
  if (t.display == nullptr) Fail("cannot connect to the compositor");
  wl_registry* registry = wl_display_get_registry(t.display);
  wl_registry_add_listener(registry, &kRegistryListener, &t);
  // One roundtrip delivers every global, so the check below sees them all.
  wl_display_roundtrip(t.display);
  if (t.compositor == nullptr || t.shm == nullptr || t.seat == nullptr || t.wmBase == nullptr)
    Fail("the compositor lacks wl_compositor, wl_shm, wl_seat or xdg_wm_base");
  // The virtual keyboard is created before the seat listener and the window, so its keymap is in
  // place before the focus arrives.
  if (!seatLayout.empty()) AddSeatKeyboard(t, seatLayout);
  xdg_wm_base_add_listener(t.wmBase, &kWmBaseListener, &t);
  wl_seat_add_listener(t.seat, &kSeatListener, &t);

  t.surface = wl_compositor_create_surface(t.compositor);
  t.xdgSurface = xdg_wm_base_get_xdg_surface(t.wmBase, t.surface);
  xdg_surface_add_listener(t.xdgSurface, &kSurfaceListener, &t);
  t.toplevel = xdg_surface_get_toplevel(t.xdgSurface);
  xdg_toplevel_add_listener(t.toplevel, &kToplevelListener, &t);
  xdg_toplevel_set_title(t.toplevel, "zym-wayland-target");
  xdg_toplevel_set_app_id(t.toplevel, "zym-wayland-target");
  // A first commit with no buffer asks the compositor for the initial configure.
  wl_surface_commit(t.surface);
  while (!t.configured)
    if (wl_display_dispatch(t.display) < 0) Fail("the compositor closed the connection");
  // Attaching content only after the configure follows xdg-shell's order; the buffer is never
  // released.
  wl_surface_attach(t.surface, WhiteBuffer(t, 320, 200), 0, 0);
  wl_surface_commit(t.surface);

  // 1500 ms becomes {1, 500000000}.
  const timespec pause = {readEveryMs / 1000, (readEveryMs % 1000) * 1000000};
  while (!t.closed) {
    // In slow mode the socket is read once per pause and then dispatched and flushed, so the
    // compositor's outgoing queue fills in the meantime.
    if (readEveryMs > 0) {
      nanosleep(&pause, nullptr);
      if (!ReadOnce(t.display)) Fail("the compositor closed the connection");
      if (wl_display_dispatch_pending(t.display) < 0 || wl_display_flush(t.display) < 0)
        Fail("the compositor closed the connection (a window that reads too slowly is dropped)");
    } else if (wl_display_dispatch(t.display) < 0) {
      Fail("the compositor closed the connection (a window that reads too slowly is dropped)");
    }
  }
  return 0;
}
