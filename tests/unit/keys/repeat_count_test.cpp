// The count rule of {NAME n}: which texts are integers, and what is pressed.
#include <optional>
#include <string>

#include "keys/repeat_count.h"
#include "keys_fixture.h"

namespace keys_test {
namespace {

using SendKey32::ConvertCount;
using SendKey32::RepeatCountOf;

// An empty `value` means `ConvertCount` must return no value.
struct CountCase {
  const char* text;
  std::optional<std::int32_t> value;  // empty: not an integer
};

// Prints only the quoted text, so leading or trailing blanks show in failure messages.
void PrintTo(const CountCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class CountRuleTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountRuleTest, ConvertsOrFails) {
  EXPECT_EQ(ConvertCount(GetParam().text), GetParam().value);
}

// Leading spaces and one sign are accepted. A hex number takes the prefix "$", "0X" or "X". Up to
// eight significant hex digits wrap into 32 bits, so $FFFFFFFF is -1 and $80000000 is the minimum.
// Leading zeros do not count toward that limit. The minimum is written -2147483647 - 1 because the
// literal 2147483648 does not fit in an int.
INSTANTIATE_TEST_SUITE_P(
    Integers, CountRuleTest,
    ::testing::Values(CountCase{"3", 3}, CountCase{" 3", 3}, CountCase{"   3", 3},
                      CountCase{"+5", 5}, CountCase{"-1", -1}, CountCase{"0", 0},
                      CountCase{"65536", 65536}, CountCase{"00000000000000", 0},
                      CountCase{"2147483647", 2147483647},
                      CountCase{"-2147483648", -2147483647 - 1},
                      CountCase{"0002147483647", 2147483647}, CountCase{"$1F", 31},
                      CountCase{"0X10", 16}, CountCase{"X10", 16}, CountCase{"-$10", -16},
                      CountCase{"+0X1", 1}, CountCase{" $A", 10}, CountCase{"$FFFFFFFF", -1},
                      CountCase{"$80000000", -2147483647 - 1}, CountCase{"$0000000000FF", 255},
                      CountCase{"$00000000", 0}));

// Rejected texts include trailing or inner blanks, tabs, a second sign, hex digits with no prefix
// ("1F"), nine significant hex digits, and decimals outside the 32-bit range.
INSTANTIATE_TEST_SUITE_P(
    NotIntegers, CountRuleTest,
    ::testing::Values(CountCase{"", {}}, CountCase{" ", {}}, CountCase{"   ", {}},
                      CountCase{"+", {}}, CountCase{"-", {}}, CountCase{"$", {}},
                      CountCase{"X", {}}, CountCase{"0X", {}}, CountCase{"-$", {}},
                      CountCase{"3 ", {}}, CountCase{"3 4", {}}, CountCase{"- 3", {}},
                      CountCase{"+-3", {}}, CountCase{"3X", {}}, CountCase{"1.5", {}},
                      CountCase{"1,5", {}}, CountCase{"$1G", {}}, CountCase{"1F", {}},
                      CountCase{"$$1", {}}, CountCase{"0XX1", {}}, CountCase{"00X1", {}},
                      CountCase{"$100000000", {}}, CountCase{"2147483648", {}},
                      CountCase{"-2147483649", {}}, CountCase{"99999999999999999999", {}},
                      CountCase{"\t3", {}}, CountCase{"3\t", {}}));

// The low 16 bits are kept as an unsigned value. For example, -1 gives 65535, 65537 gives 1, and
// the minimum int gives 0.
TEST(RepeatCount, IsTheValueModulo65536) {
  EXPECT_EQ(RepeatCountOf(3), 3);
  EXPECT_EQ(RepeatCountOf(-1), 65535);
  EXPECT_EQ(RepeatCountOf(65536), 0);
  EXPECT_EQ(RepeatCountOf(65537), 1);
  EXPECT_EQ(RepeatCountOf(-65536), 0);
  EXPECT_EQ(RepeatCountOf(-2147483647 - 1), 0);
}

}  // namespace
}  // namespace keys_test
