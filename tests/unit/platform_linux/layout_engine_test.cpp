// The layout engine against the answers the X11 backend gave, for the same
// layouts, before the keyboard moved onto xkbcommon (layouts/*.txt): every
// Windows-1252 character's VkKeyScanA, every virtual key's keys and scan code,
// every key's virtual key and levels, the modifier keys. A character that a
// layout reaches only through a dead key (the backtick on de) has no key.
#include "platform/linux/keyboard/layout_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "named_keymap.h"

namespace platform::linux_backend {
namespace {

std::string EngineAnswers(const LayoutEngine& engine) {
  std::ostringstream out;
  char line[96];
  for (int b = 0; b < 256; ++b) {
    std::snprintf(line, sizeof line, "S %02x %04x\n", b,
                  static_cast<unsigned short>(engine.VkKeyScan(static_cast<unsigned char>(b))));
    out << line;
  }
  for (int vk = 0; vk < 256; ++vk) {
    const BYTE v = static_cast<BYTE>(vk);
    std::snprintf(line, sizeof line, "V %02x %u %u %d %d %d\n", vk, engine.KeycodeFor(v, false),
                  engine.KeycodeFor(v, true), engine.ScanCodeFor(v),
                  static_cast<int>(engine.NumLockFor(v, false)),
                  static_cast<int>(engine.NumLockFor(v, true)));
    out << line;
  }
  for (XkbKeycode k = 0; k < 256; ++k) {
    if (engine.VkFor(k) == 0) continue;
    std::snprintf(line, sizeof line, "K %u %02x %d %d %d\n", k, engine.VkFor(k),
                  engine.DependsOnNumLock(k), engine.TypesAtLevel3(k, false),
                  engine.TypesAtLevel3(k, true));
    out << line;
  }
  std::snprintf(line, sizeof line, "M %u %u %u %u %x\n", engine.ShiftKey(), engine.ControlKey(),
                engine.AltKey(), engine.Level3Key(), engine.NumLockMask());
  out << line;
  return out.str();
}

std::string RecordedAnswers(const std::string& layout) {
  std::ifstream in(std::string(ZYM_LAYOUT_ANSWERS) + "/" + layout + ".txt");
  EXPECT_TRUE(in) << "no recorded answers for " << layout;
  std::string text, line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') text += line + "\n";
  }
  return text;
}

class LayoutEngineTest : public testing::TestWithParam<const char*> {};

TEST_P(LayoutEngineTest, AnswersAsTheX11BackendDid) {
  const auto keymap = platform_linux_test::NamedKeymap(GetParam());
  ASSERT_NE(keymap, nullptr);
  const std::string recorded = RecordedAnswers(GetParam());
  const std::string answers = EngineAnswers(LayoutEngine(keymap.get(), 0));
  // Line by line, so that a difference names the character or key.
  std::istringstream want(recorded), got(answers);
  std::string w, g;
  int differences = 0;
  while (std::getline(want, w)) {
    std::getline(got, g);
    if (w != g && ++differences <= 20)
      ADD_FAILURE() << "recorded \"" << w << "\", engine \"" << g << "\"";
    g.clear();
  }
  EXPECT_EQ(differences, 0);
  EXPECT_FALSE(std::getline(got, g)) << "the engine answers more: " << g;
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutEngineTest, testing::Values("us", "de", "fr", "ru"));

// A layout of a keymap that holds several answers as it does alone, AltGr
// included: in us,de the right Alt key is Alt in us and AltGr in de. (Not
// every layout does: a key that the second layout leaves undefined takes the
// first's, as us's in de,us takes de's AltGr levels.)
struct GroupCase {
  const char* layouts;
  std::uint32_t layout;
  const char* alone;
};

class LayoutGroupTest : public testing::TestWithParam<GroupCase> {};

TEST_P(LayoutGroupTest, AnswersAsTheLayoutAlone) {
  const GroupCase& c = GetParam();
  const auto combined = platform_linux_test::NamedKeymap(c.layouts);
  const auto alone = platform_linux_test::NamedKeymap(c.alone);
  ASSERT_NE(combined, nullptr);
  ASSERT_NE(alone, nullptr);
  std::istringstream want(EngineAnswers(LayoutEngine(alone.get(), 0)));
  std::istringstream got(EngineAnswers(LayoutEngine(combined.get(), c.layout)));
  std::string w, g;
  int differences = 0;
  while (std::getline(want, w) && std::getline(got, g)) {
    if (w != g && ++differences <= 20)
      ADD_FAILURE() << c.alone << " alone \"" << w << "\", in " << c.layouts << " \"" << g << "\"";
  }
  EXPECT_EQ(differences, 0);
}

INSTANTIATE_TEST_SUITE_P(Groups, LayoutGroupTest,
                         testing::Values(GroupCase{"us,de", 1, "de"}, GroupCase{"us,fr", 1, "fr"},
                                         GroupCase{"ru,de", 1, "de"},
                                         GroupCase{"us,de,fr", 2, "fr"}),
                         [](const testing::TestParamInfo<GroupCase>& info) {
                           std::string name = info.param.layouts;
                           for (char& c : name)
                             if (c == ',') c = '_';
                           return name + "_" + std::to_string(info.param.layout);
                         });

}  // namespace
}  // namespace platform::linux_backend
