#include "keys/key_names.h"

#include "keys/key_events.h"
#include "platform/keyboard_constants.h"

namespace SendKey32 {

using namespace platform;

namespace {

constexpr std::array<TKeyName, KeyNameCount> KeyNameTable = {{
    {"BACKSPACE", VK_BACK},
    {"BKSP", VK_BACK},
    {"BREAK", VK_CANCEL},
    {"BS", VK_BACK},
    {"CAPSLOCK", VK_CAPITAL},
    {"CLEAR", VK_CLEAR},
    {"DEL", VK_DELETE},
    {"DELETE", VK_DELETE},
    {"DOWN", VK_DOWN},
    {"END", VK_END},
    {"ENTER", VK_RETURN},
    {"ESC", VK_ESCAPE},
    {"ESCAPE", VK_ESCAPE},
    {"F1", VK_F1},
    {"F10", VK_F10},
    {"F11", VK_F11},
    {"F12", VK_F12},
    {"F13", VK_F13},
    {"F14", VK_F14},
    {"F15", VK_F15},
    {"F16", VK_F16},
    {"F2", VK_F2},
    {"F3", VK_F3},
    {"F4", VK_F4},
    {"F5", VK_F5},
    {"F6", VK_F6},
    {"F7", VK_F7},
    {"F8", VK_F8},
    {"F9", VK_F9},
    {"HELP", VK_HELP},
    {"HOME", VK_HOME},
    {"INS", VK_INSERT},
    {"LEFT", VK_LEFT},
    {"NUMLOCK", VK_NUMLOCK},
    {"PGDN", VK_NEXT},
    {"PGUP", VK_PRIOR},
    {"PRTSC", VK_PRINT},
    {"RIGHT", VK_RIGHT},
    {"SCROLLLOCK", VK_SCROLL},
    {"TAB", VK_TAB},
    {"UP", VK_UP},
}};

// std::string_view compares through char_traits<char>, which orders bytes as
// unsigned values, and a leading part before the longer name.
constexpr bool StrictlyAscending() {
  for (std::size_t i = 1; i < KeyNameTable.size(); ++i) {
    if (!(KeyNameTable[i - 1].Name.View() < KeyNameTable[i].Name.View())) return false;
  }
  return true;
}
static_assert(StrictlyAscending(), "KeyNames must be sorted for the binary search");

}  // namespace

const std::array<TKeyName, KeyNameCount> KeyNames = KeyNameTable;

KeyNameSearch SearchKeyNames(std::string_view name) {
  KeyNameSearch search;
  int low = 1;
  int high = static_cast<int>(KeyNames.size());
  int middle = (low + high) / 2;
  while (true) {
    const int order = name.compare(KeyNames[static_cast<std::size_t>(middle - 1)].Name.View());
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
  return KeyNames[static_cast<std::size_t>(search.found - 1)].VK;
}

}  // namespace SendKey32
