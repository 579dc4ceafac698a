/*
 * Loads xkbcommon's compose table for the user's locale, falling back to en_US.UTF-8, and keeps
 * one table for the whole process. ComposeLocale picks the locale from the environment.
 * ComposeTableFor builds a short-lived context and tries both locales. UserComposeTable caches the
 * first result.
 */
#include "platform/linux/keyboard/compose_table.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace platform::linux_backend {
namespace {

struct ContextUnref {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};

ComposeTablePtr TableOf(xkb_context* context, const char* locale) {
  return ComposeTablePtr(
      xkb_compose_table_new_from_locale(context, locale, XKB_COMPOSE_COMPILE_NO_FLAGS));
}

}  // namespace

std::string ComposeLocale() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable is skipped: LC_ALL="" with LANG=de_DE.UTF-8 gives de_DE.UTF-8.
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

ComposeTablePtr ComposeTableFor(const std::string& locale) {
  // The context is released when this function returns; only the table goes back to the caller.
  const std::unique_ptr<xkb_context, ContextUnref> context(
      xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES));
  if (!context) return nullptr;
  // A locale without a table of its own is no fault: xkbcommon would say so
  // on standard error for every start.
  xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
  if (ComposeTablePtr table = TableOf(context.get(), locale.c_str())) return table;
  return TableOf(context.get(), "en_US.UTF-8");
}

xkb_compose_table* UserComposeTable() {
  // Built once, on the first call, as a function-local static; a null result is kept too, so the
  // warning prints once and later calls return null.
  static const ComposeTablePtr table = [] {
    ComposeTablePtr found = ComposeTableFor(ComposeLocale());
    if (!found) {
      std::fprintf(stderr,
                   "zym-usb: no compose table for the locale \"%s\" nor for en_US.UTF-8: "
                   "characters the layout has only behind a dead key are left out\n",
                   ComposeLocale().c_str());
    }
    return found;
  }();
  return table.get();
}

}  // namespace platform::linux_backend
