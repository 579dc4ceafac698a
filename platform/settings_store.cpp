/*
 * Keeps the settings store in one pointer, null until SetSettingsStore.
 */
#include "platform/settings_store.h"

namespace platform {
namespace {
SettingsStore* current = nullptr;
}

SettingsStore* Settings() {
  return current;
}

void SetSettingsStore(SettingsStore* store) {
  current = store;
}

}  // namespace platform
