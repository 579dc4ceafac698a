// The layout engine's dead keys: which keys type a character that no single
// key of the layout gives, found from a compose table and kept only where
// the table really composes it; and where that table comes from.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "named_keymap.h"
#include "platform/linux/keyboard/compose_table.h"
#include "platform/linux/keyboard/layout_engine.h"

namespace platform::linux_backend {
namespace {

// evdev + 8: TLDE 49, AE12 21, AD11 34, AD01 24, AD03 26, AC01 38, AB01 52, SPCE 65.
struct Key {
  XkbKeycode keycode;
  bool shift;
  bool level3;
};
constexpr Key kNone = {0, false, false};

struct DeadKeyCase {
  const char* layout;
  char32_t character;
  Key single;   // the one key that types it
  Key deadKey;  // else the dead key
  Key baseKey;  // and what follows it
};

std::string Described(const KeyChoice& choice) {
  if (choice.keycode == 0) return "none";
  return std::to_string(choice.keycode) + (choice.shift ? "+Shift" : "") +
         (choice.level3 ? "+AltGr" : "");
}
std::string Described(const Key& key) {
  return Described(KeyChoice{key.keycode, key.shift, key.level3});
}

class DeadKeyLookUp : public testing::TestWithParam<DeadKeyCase> {};

TEST_P(DeadKeyLookUp, FindsTheKeysAPersonWouldType) {
  const DeadKeyCase& c = GetParam();
  const auto keymap = platform_linux_test::NamedKeymap(c.layout);
  ASSERT_NE(keymap, nullptr);
  LayoutEngine engine(keymap.get(), 0);
  engine.LearnDeadKeys(platform_linux_test::EnglishComposeTable());
  EXPECT_EQ(Described(engine.ForCodePoint(c.character)), Described(c.single));
  const DeadKeySequence sequence = engine.ForCodePointByDeadKey(c.character);
  EXPECT_EQ(Described(sequence.deadKey), Described(c.deadKey));
  EXPECT_EQ(Described(sequence.baseKey), Described(c.baseKey));
}

INSTANTIATE_TEST_SUITE_P(
    Characters, DeadKeyLookUp,
    testing::Values(
        // By a key of its own, AltGr levels included: no sequence.
        DeadKeyCase{"de", U'a', {38, false, false}, kNone, kNone},
        DeadKeyCase{"de", U'@', {24, false, true}, kNone, kNone},
        DeadKeyCase{"de", U'ä', {48, false, false}, kNone, kNone},
        // A spacing accent: the dead key, then Space.
        DeadKeyCase{"de", U'^', kNone, {49, false, false}, {65, false, false}},
        DeadKeyCase{"de", U'`', kNone, {21, true, false}, {65, false, false}},
        // The table makes the acute of a dead acute twice (on Space: an apostrophe).
        DeadKeyCase{"de", U'´', kNone, {21, false, false}, {21, false, false}},
        // An accented letter: the dead key, then the letter, with Shift where it is a capital.
        DeadKeyCase{"de", U'â', kNone, {49, false, false}, {38, false, false}},
        DeadKeyCase{"de", U'É', kNone, {21, false, false}, {26, true, false}},
        DeadKeyCase{"fr", U'ä', kNone, {34, true, false}, {24, false, false}},
        DeadKeyCase{"fr", U'Ê', kNone, {34, false, false}, {26, true, false}},
        // By none: a layout without dead keys, a character no sequence makes.
        DeadKeyCase{"us", U'é', kNone, kNone, kNone}, DeadKeyCase{"de", U'Ж', kNone, kNone, kNone}),
    [](const testing::TestParamInfo<DeadKeyCase>& info) {
      char name[32];
      std::snprintf(name, sizeof name, "%s_U%04X", info.param.layout,
                    static_cast<unsigned>(info.param.character));
      return std::string(name);
    });

// A sequence is used only where the table composes it: with a table that
// knows the circumflex on a but not on Space, '^' has none.
TEST(DeadKeys, OnlyWhatTheTableComposesIsUsed) {
  const auto keymap = platform_linux_test::NamedKeymap("de");
  ASSERT_NE(keymap, nullptr);
  const std::string text = "<dead_circumflex> <a> : \"\xC3\xA2\"\n";  // â
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  ComposeTablePtr table(xkb_compose_table_new_from_buffer(context, text.data(), text.size(), "C",
                                                          XKB_COMPOSE_FORMAT_TEXT_V1,
                                                          XKB_COMPOSE_COMPILE_NO_FLAGS));
  xkb_context_unref(context);
  ASSERT_NE(table, nullptr);
  LayoutEngine engine(keymap.get(), 0);
  engine.LearnDeadKeys(table.get());
  EXPECT_EQ(engine.ForCodePointByDeadKey(U'^').deadKey.keycode, 0u);
  EXPECT_EQ(engine.ForCodePointByDeadKey(U'â').baseKey.keycode, 38u);
  EXPECT_EQ(engine.ForCodePointByDeadKey(U'é').deadKey.keycode, 0u);
}

TEST(DeadKeys, NoneWithoutATable) {
  const auto keymap = platform_linux_test::NamedKeymap("de");
  ASSERT_NE(keymap, nullptr);
  LayoutEngine engine(keymap.get(), 0);
  EXPECT_FALSE(engine.KnowsDeadKeys());
  engine.LearnDeadKeys(nullptr);
  EXPECT_TRUE(engine.KnowsDeadKeys());
  EXPECT_EQ(engine.ForCodePointByDeadKey(U'^').deadKey.keycode, 0u);
}

// A locale that has no compose table of its own gets en_US.UTF-8's.
TEST(ComposeTable, ALocaleWithoutATableFallsBackToEnglish) {
  const auto keymap = platform_linux_test::NamedKeymap("fr");
  ASSERT_NE(keymap, nullptr);
  const ComposeTablePtr table = ComposeTableFor("xx_XX.UTF-8");
  ASSERT_NE(table, nullptr);
  LayoutEngine engine(keymap.get(), 0);
  engine.LearnDeadKeys(table.get());
  EXPECT_EQ(engine.ForCodePointByDeadKey(U'ë').deadKey.keycode, 34u);
}

// Sets the three variables for its lifetime, and puts back what they were.
class Environment {
 public:
  Environment(const char* all, const char* ctype, const char* lang) {
    const char* values[] = {all, ctype, lang};
    for (int i = 0; i < 3; ++i) {
      const char* before = std::getenv(kNames[i]);
      saved_[i] = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
      Set(kNames[i], values[i]);
    }
  }
  ~Environment() {
    for (int i = 0; i < 3; ++i) Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  static void Set(const char* name, const char* value) {
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  std::optional<std::string> saved_[3];
};

TEST(ComposeTable, TheLocaleIsLookedUpAsXkbcommonsUsersDo) {
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    const char* locale;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8"},
      {nullptr, "fr_FR.UTF-8", "en_GB.UTF-8", "fr_FR.UTF-8"},
      {"", "", "en_GB.UTF-8", "en_GB.UTF-8"},
      {nullptr, nullptr, nullptr, "C"},
  };
  for (const Case& c : cases) {
    const Environment environment(c.all, c.ctype, c.lang);
    EXPECT_EQ(ComposeLocale(), c.locale);
  }
}

}  // namespace
}  // namespace platform::linux_backend
