// The key-name table and its binary search.
#include <cctype>
#include <string>
#include <vector>

#include "keys/key_names.h"
#include "keys_fixture.h"

namespace keys_test {
namespace {

using SendKey32::KeyNames;
using SendKey32::LookupKeyName;
using SendKey32::SearchKeyNames;

// Copies the first `comparisons` entries of `search.compared`, bounded by that array's size so a
// count larger than what was recorded never reads past it. The entries are 1-based table
// positions, the same numbering as `found`.
std::vector<int> Compared(const SendKey32::KeyNameSearch& search) {
  std::vector<int> entries;
  for (int n = 0; n < search.comparisons && n < static_cast<int>(search.compared.size()); ++n) {
    entries.push_back(search.compared[static_cast<std::size_t>(n)]);
  }
  return entries;
}

// A binary search over 41 entries needs at most six probes, since 2^6 = 64 > 41. `found` is
// 1-based, so entry n must report n + 1. A hit must leave the keyboard untouched: no box and no
// event.
TEST_F(KeysTest, EveryNameIsFoundInAtMostSixComparisonsWithoutABox) {
  ASSERT_EQ(KeyNames.size(), 41u);
  for (std::size_t n = 0; n < KeyNames.size(); ++n) {
    const std::string_view name = KeyNames[n].Name.View();
    const auto search = SearchKeyNames(name);
    EXPECT_EQ(search.found, static_cast<int>(n + 1)) << name;
    EXPECT_LE(search.comparisons, 6) << name;
    EXPECT_EQ(LookupKeyName(name), KeyNames[n].VK) << name;
  }
  EXPECT_TRUE(keyboard.Calls().empty());
}

struct NameCase {
  const char* name;
  platform::WORD keyScan;
  // For example, ENTER is found at the second probe, entry 11, after the middle entry 21.
  std::vector<int> compared;  // the entries compared, in order (empty: not checked)
};

class KnownNameTest : public KeysTest, public ::testing::WithParamInterface<NameCase> {};

// Aliases such as BACKSPACE, BKSP and BS all yield 0x0008. So do DEL and DELETE, and ESC and
// ESCAPE. Only the first three cases pin the probe path: F16 is the middle entry, and UP climbs to
// the last entry, 41.
TEST_P(KnownNameTest, YieldsItsCodeWithoutModifiers) {
  const NameCase& c = GetParam();
  EXPECT_EQ(LookupKeyName(c.name), c.keyScan);
  if (!c.compared.empty()) {
    EXPECT_EQ(Compared(SearchKeyNames(c.name)), c.compared);
  }
  EXPECT_TRUE(keyboard.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, KnownNameTest,
    ::testing::Values(
        NameCase{"F16", 0x007F, {21}}, NameCase{"ENTER", 0x000D, {21, 11}},
        NameCase{"UP", 0x0026, {21, 32, 37, 40, 41}}, NameCase{"BACKSPACE", 0x0008, {}},
        NameCase{"BKSP", 0x0008, {}}, NameCase{"BS", 0x0008, {}}, NameCase{"BREAK", 0x0003, {}},
        NameCase{"PRTSC", 0x002A, {}}, NameCase{"NUMLOCK", 0x0090, {}}, NameCase{"DEL", 0x002E, {}},
        NameCase{"DELETE", 0x002E, {}}, NameCase{"ESC", 0x001B, {}}, NameCase{"ESCAPE", 0x001B, {}},
        NameCase{"F1", 0x0070, {}}, NameCase{"F10", 0x0079, {}}, NameCase{"F2", 0x0071, {}},
        NameCase{"PGUP", 0x0021, {}}, NameCase{"PGDN", 0x0022, {}}, NameCase{"INS", 0x002D, {}},
        NameCase{"SCROLLLOCK", 0x0091, {}}, NameCase{"CAPSLOCK", 0x0014, {}},
        NameCase{"CLEAR", 0x000C, {}}, NameCase{"HELP", 0x002F, {}}, NameCase{"TAB", 0x0009, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class UnknownNameTest : public KeysTest, public ::testing::WithParamInterface<std::string> {};

// One box, after the search and never during it: the lookup makes no other call.
TEST_P(UnknownNameTest, ShowsInvalidKeyNameOnceAndYieldsNoKey) {
  // A miss yields 0xFFFF and exactly one keyboard call, the box. `Recorded()` keeps only events
  // and boxes, so `Calls().size()` is what rules out any other call. `SearchKeyNames` is then
  // asked directly, after the lookup, and must report `found` 0.
  const std::string& name = GetParam();
  EXPECT_EQ(LookupKeyName(name), 0xFFFF);
  EXPECT_EQ(Recorded(), Box("Invalid Key Name"));
  EXPECT_EQ(keyboard.Calls().size(), 1u);
  EXPECT_LE(SearchKeyNames(name).comparisons, 6);
  EXPECT_EQ(SearchKeyNames(name).found, 0);
}

// Matching is exact and case-sensitive. There is no trimming, and a name is matched by its full
// length. So "ENTER\0" (six bytes) misses, and so do prefixes ("ESCAP") and extensions
// ("ESCAPES").
INSTANTIATE_TEST_SUITE_P(Misses, UnknownNameTest,
                         ::testing::Values("ESCAP", "ESCAPES", "F17", "F0", "INSERT", "", "A", "ZZ",
                                           "enter", "Enter", "ENTER ", " ENTER", "SHIFT", "SPACE",
                                           "VK_RETURN", std::string("ENTER\0", 6), "\x01", "\xFF",
                                           "BACKSPACEBACKSPACEBA"),
                         [](const auto& info) {
                           // Test names allow only letters, digits and underscores, so every other
                           // byte becomes "_" plus its decimal value. The index prefix keeps names
                           // unique and non-empty. For example, "ENTER " at index 10 becomes
                           // "n10_ENTER_32", and "" becomes "n5_".
                           std::string label;
                           for (unsigned char c : info.param) {
                             label += std::isalnum(c) ? std::string(1, static_cast<char>(c))
                                                      : "_" + std::to_string(c);
                           }
                           return "n" + std::to_string(info.index) + "_" + label;
                         });

// Bytes order as unsigned values: 0xFF lies after every name, not before.
TEST_F(KeysTest, HighBytesOrderAfterEveryName) {
  // "\xFF" takes the same path as UP, going right at every probe up to entry 41. "\x01" starts at
  // the middle entry 21 and goes left all the way down to entry 1.
  EXPECT_EQ(Compared(SearchKeyNames("\xFF")), (std::vector<int>{21, 32, 37, 40, 41}));
  EXPECT_EQ(Compared(SearchKeyNames("\x01")).front(), 21);
  EXPECT_EQ(Compared(SearchKeyNames("\x01")).back(), 1);
}

}  // namespace
}  // namespace keys_test
