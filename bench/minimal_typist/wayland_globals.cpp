/*
 * Connects to the compositor and binds the globals a sender asks for. The registry listener fills
 * each WantedGlobal's slot during one round trip, and the connection is returned only if every
 * slot was filled.
 */
#include "bench/minimal_typist/wayland_globals.h"

#include <cstring>
#include <vector>

namespace bench {
namespace {

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  // The first matching offer at or above the wanted version is bound at the wanted version, not
  // the offered one. Later offers of the same interface are skipped, because the slot is no longer
  // null.
  for (const WantedGlobal& wanted : *static_cast<std::vector<WantedGlobal>*>(data)) {
    if (*wanted.bound == nullptr && std::strcmp(interface, wanted.interface->name) == 0 &&
        version >= wanted.version)
      *wanted.bound = wl_registry_bind(registry, name, wanted.interface, wanted.version);
  }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

wl_display* ConnectAndBind(std::initializer_list<WantedGlobal> wanted, std::string* error) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    *error = "no Wayland compositor";
    return nullptr;
  }
  std::vector<WantedGlobal> globals(wanted);
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &globals);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  for (const WantedGlobal& global : globals) {
    if (!answered || *global.bound == nullptr) {
      *error = std::string("the compositor offers no ") + global.interface->name;
      wl_display_disconnect(display);
      return nullptr;
    }
  }
  return display;
}

}  // namespace bench
