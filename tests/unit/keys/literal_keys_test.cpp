// A text turned into its literal key string types exactly that text: every
// syntax character next to every other, on the US layout of the fake.
#include <string>

#include "keys/literal_keys.h"
#include "keys/send_keys.h"
#include "keys_fixture.h"

namespace {

using keys_test::KeysTest;

class LiteralKeysTest : public KeysTest {};

TEST_F(LiteralKeysTest, EveryStringOfSyntaxCharactersIsTypedAsItStands) {
  const std::string alphabet = "+^%~(){}a1, ";
  std::string text;
  // Every string of up to three characters over the alphabet.
  for (int length = 1; length <= 3; ++length) {
    int combinations = 1;
    for (int i = 0; i < length; ++i) combinations *= static_cast<int>(alphabet.size());
    for (int n = 0; n < combinations; ++n) {
      text.clear();
      for (int i = 0, rest = n; i < length; ++i, rest /= static_cast<int>(alphabet.size())) {
        text += alphabet[rest % alphabet.size()];
      }
      keyboard.Reset();
      const std::string keys = SendKey32::LiteralKeys(text) + "~";
      EXPECT_TRUE(SendKey32::SendKeys(keys.c_str(), false)) << text;
      EXPECT_EQ(keyboard.TypedText(), text + "\n") << "text " << text << ", keys " << keys;
      EXPECT_TRUE(keyboard.BoxTexts().empty()) << text;
      EXPECT_TRUE(keyboard.KeysHeldDown().empty()) << text;
    }
  }
}

}  // namespace
