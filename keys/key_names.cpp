/*
 * Holds the key-name table, whose order is checked at compile time, and finds a name in it by a
 * binary search over entries numbered from 1. SearchKeyNames records the entries it visited and
 * the match. LookupKeyName turns that result into a virtual-key code, or shows the "Invalid Key
 * Name" box.
 */
#include "keys/key_names.h"

#include "keys/key_events.h"
#include "platform/keyboard_constants.h"

namespace SendKey32 {

using namespace platform;

namespace {

constexpr TKeyName Entry(std::string_view name, BYTE vk) {
  return {name, vk};
}

// Several names can share one code, as BS, BKSP and BACKSPACE do; entries follow byte order, not
// F-key order.
constexpr std::array<TKeyName, KeyNameCount> KeyNameTable = {{
    Entry("BACKSPACE", VK_BACK),
    Entry("BKSP", VK_BACK),
    Entry("BREAK", VK_CANCEL),
    Entry("BS", VK_BACK),
    Entry("CAPSLOCK", VK_CAPITAL),
    Entry("CLEAR", VK_CLEAR),
    Entry("DEL", VK_DELETE),
    Entry("DELETE", VK_DELETE),
    Entry("DOWN", VK_DOWN),
    Entry("END", VK_END),
    Entry("ENTER", VK_RETURN),
    Entry("ESC", VK_ESCAPE),
    Entry("ESCAPE", VK_ESCAPE),
    Entry("F1", VK_F1),
    Entry("F10", VK_F10),
    Entry("F11", VK_F11),
    Entry("F12", VK_F12),
    Entry("F13", VK_F13),
    Entry("F14", VK_F14),
    Entry("F15", VK_F15),
    Entry("F16", VK_F16),
    Entry("F2", VK_F2),
    Entry("F3", VK_F3),
    Entry("F4", VK_F4),
    Entry("F5", VK_F5),
    Entry("F6", VK_F6),
    Entry("F7", VK_F7),
    Entry("F8", VK_F8),
    Entry("F9", VK_F9),
    Entry("HELP", VK_HELP),
    Entry("HOME", VK_HOME),
    Entry("INS", VK_INSERT),
    Entry("LEFT", VK_LEFT),
    Entry("NUMLOCK", VK_NUMLOCK),
    Entry("PGDN", VK_NEXT),
    Entry("PGUP", VK_PRIOR),
    Entry("PRTSC", VK_PRINT),
    Entry("RIGHT", VK_RIGHT),
    Entry("SCROLLLOCK", VK_SCROLL),
    Entry("TAB", VK_TAB),
    Entry("UP", VK_UP),
}};

// std::string_view compares through char_traits<char>, which orders bytes as
// unsigned values, and a leading part before the longer name.
constexpr bool StrictlyAscending() {
  for (std::size_t i = 1; i < KeyNameTable.size(); ++i) {
    // Equal neighbours fail too, so a duplicate name stops the build.
    if (!(KeyNameTable[i - 1].Name.View() < KeyNameTable[i].Name.View())) return false;
  }
  return true;
}
static_assert(StrictlyAscending(), "KeyNames must be sorted for the binary search");

}  // namespace

const std::array<TKeyName, KeyNameCount> KeyNames = KeyNameTable;

KeyNameSearch SearchKeyNames(std::string_view name) {
  KeyNameSearch search;
  // low and high are entry numbers from 1, so the probed entry is KeyNames[middle - 1].
  int low = 1;
  int high = static_cast<int>(KeyNames.size());
  // The first middle rounds down: (1 + 41) / 2 = 21.
  int middle = (low + high) / 2;
  while (true) {
    const int order = name.compare(KeyNames[static_cast<std::size_t>(middle - 1)].Name.View());
    // Only the first eight probes are recorded; comparisons keeps counting past them.
    if (search.comparisons < static_cast<int>(search.compared.size())) {
      search.compared[static_cast<std::size_t>(search.comparisons)] =
          static_cast<std::uint8_t>(middle);
    }
    ++search.comparisons;
    if (order == 0) {
      search.found = middle;
      return search;
    }
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
    if (low > high) return search;
    // After the first, the middle is rounded up.
    middle = (low + high + 1) / 2;
  }
}

WORD LookupKeyName(std::string_view name) {
  const KeyNameSearch search = SearchKeyNames(name);
  if (search.found == 0) {
    ShowKeyError("Invalid Key Name");
    return 0xFFFF;
  }
  // found is numbered from 1, hence the - 1; the code returned fits in the low byte.
  return KeyNames[static_cast<std::size_t>(search.found - 1)].VK;
}

}  // namespace SendKey32
