// Any NUL-terminated byte string: never a read past the terminator, never a
// crash, only the boxes the interpreter names, and no key left down.
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "keys/send_keys.h"
#include "keys_fixture.h"

namespace keys_test {
namespace {

using SendKey32::SendKeys;

const std::set<std::string> KnownBoxes = {"Invalid KeyName", "Invalid Key Name", "No Close"};

class BadInputTest : public KeysTest {
 protected:
  // Runs the key string from a heap buffer that ends exactly at its NUL, so
  // that a read past the terminator is caught (under AddressSanitizer).
  void Run(const std::string& keys, bool wait = false) {
    std::vector<char> buffer(keys.size() + 1);
    std::memcpy(buffer.data(), keys.c_str(), keys.size() + 1);
    keyboard.Reset();
    try {
      SendKeys(buffer.data(), wait);
    } catch (const SendKey32::CountConversionError&) {
    }
    for (const auto& box : keyboard.BoxTexts()) {
      EXPECT_TRUE(KnownBoxes.count(box)) << "box \"" << box << "\" for " << Printable(keys);
    }
    EXPECT_TRUE(keyboard.KeysHeldDown().empty()) << Printable(keys);
  }

  static std::string Printable(const std::string& keys) {
    std::string out;
    for (unsigned char c : keys) {
      if (c >= 0x20 && c < 0x7F) {
        out += static_cast<char>(c);
      } else {
        out += "\\x" + std::to_string(c);
      }
    }
    return out.size() > 60 ? out.substr(0, 60) + "..." : out;
  }
};

// Each byte alone, with modifiers, in braces and with a count.
TEST_F(BadInputTest, EveryByteValueInEveryPlace) {
  for (int b = 1; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    for (const std::string& keys : {c, "+" + c, "^%(" + c, "{" + c, "{" + c + "}", "+{" + c + " 2}",
                                    "{ENTER" + c + "}", c + "{", c + "}", "{" + c + c, c + c + c}) {
      Run(keys);
    }
  }
}

TEST_F(BadInputTest, LoneBytesShowOnlyTheBoxesTheyMust) {
  for (int b = 1; b < 256; ++b) {
    const char c = static_cast<char>(b);
    keyboard.Reset();
    const std::string keys(1, c);
    const bool result = SendKeys(keys.c_str(), false);
    const bool typeable = fakes::us_layout::KeyScanOf(c) != -1;
    const bool syntax = std::strchr("+^%()~", c) != nullptr;
    if (c == '{') {
      EXPECT_FALSE(result);
      EXPECT_EQ(keyboard.BoxTexts(), std::vector<std::string>{"No Close"});
    } else if (syntax || typeable) {
      EXPECT_TRUE(result) << b;
      EXPECT_TRUE(keyboard.BoxTexts().empty()) << b;
    } else {
      EXPECT_TRUE(result) << b;
      EXPECT_EQ(keyboard.BoxTexts(), std::vector<std::string>{"Invalid KeyName"}) << b;
      EXPECT_TRUE(keyboard.Events().empty()) << b;
    }
  }
}

// Every string of up to three characters over the bytes that steer the brace
// forms, each at the very end of its buffer.
TEST_F(BadInputTest, AllShortStringsOfTheSyntaxCharacters) {
  const std::string alphabet = "{}()+~ a3x\x80";
  std::vector<std::string> strings = {""};
  for (int length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const std::string& s : strings) {
      if (static_cast<int>(s.size()) != length - 1) continue;
      for (char c : alphabet) longer.push_back(s + c);
    }
    for (const std::string& s : longer) Run(s, length % 2 == 0);
    strings.insert(strings.end(), longer.begin(), longer.end());
  }
}

TEST_F(BadInputTest, LongStrings) {
  const std::size_t size = 64 * 1024;
  Run(std::string(size, 'a'));
  EXPECT_EQ(keyboard.Events().size(), 2 * size);

  Run("{" + std::string(size, 'a'));
  EXPECT_EQ(keyboard.BoxTexts(), std::vector<std::string>{"No Close"});
  EXPECT_TRUE(keyboard.Events().empty());

  Run("+{" + std::string(size, 'a') + "}");
  EXPECT_EQ(keyboard.BoxTexts(), std::vector<std::string>{"Invalid Key Name"});

  std::string braces;
  while (braces.size() < size) braces += "{{}{}}}";
  Run(braces);
  EXPECT_TRUE(keyboard.BoxTexts().empty());

  std::string unbalanced(size, '}');
  for (std::size_t i = 0; i < size; i += 3) unbalanced[i] = '{';
  Run(unbalanced);
  Run(std::string(size, '{'));
  Run(std::string(size, '+') + std::string(size, '('));
}

TEST_F(BadInputTest, RandomBytes) {
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<int> syntax(0, 9);
  const std::string steering = "{}()+^%~ 0";
  for (int n = 0; n < 300; ++n) {
    std::string keys(static_cast<std::size_t>(1 + n * 7), ' ');
    for (char& c : keys) {
      const int pick = syntax(random);
      c = pick < 5 ? steering[static_cast<std::size_t>(syntax(random))]
                   : static_cast<char>(byte(random));
    }
    Run(keys, n % 2 == 0);
  }
}

}  // namespace
}  // namespace keys_test
