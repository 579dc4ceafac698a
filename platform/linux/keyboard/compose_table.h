// xkbcommon's compose table for the user's locale: which dead-key sequences
// type which character, as the applications that receive the keys read them.
#pragma once

#include <xkbcommon/xkbcommon-compose.h>

#include <memory>
#include <string>

namespace platform::linux_backend {

struct ComposeTableUnref {
  void operator()(xkb_compose_table* table) const { xkb_compose_table_unref(table); }
};
using ComposeTablePtr = std::unique_ptr<xkb_compose_table, ComposeTableUnref>;

// The locale whose compose table applications use, looked up as xkbcommon's
// users do: LC_ALL, LC_CTYPE, LANG, else "C".
std::string ComposeLocale();
// The table for the locale, else en_US.UTF-8's (the most complete, and what
// most locales' tables include); null when neither can be read.
ComposeTablePtr ComposeTableFor(const std::string& locale);
// ComposeTableFor(ComposeLocale()), read once for the process on first use.
xkb_compose_table* UserComposeTable();

}  // namespace platform::linux_backend
