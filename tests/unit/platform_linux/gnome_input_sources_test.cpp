// GNOME's input sources: which layout of the compositor's keymap the source
// in use is, and the receiver that reports it with the compositor's keymaps.
#include "platform/linux/keyboard/mutter/gnome_input_sources.h"

#include <gtest/gtest.h>

#include <deque>
#include <ostream>

#include "platform/linux/keyboard/keymaps.h"

namespace platform::linux_backend {
namespace {

struct LayoutCase {
  const char* name;
  std::vector<InputSource> sources;
  std::vector<InputSource> mostRecent;
  std::optional<std::uint32_t> layout;
};

const InputSource us{"xkb", "us"}, de{"xkb", "de"}, fr{"xkb", "fr"}, ch{"xkb", "ch"};
const InputSource deNoDead{"xkb", "de+nodeadkeys"}, anthy{"ibus", "anthy"};

void PrintTo(const LayoutCase& c, std::ostream* out) {
  *out << c.name;
}

class InputSourceLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(InputSourceLayoutTest, IsTheSourceInUseAmongTheKeymapsLayouts) {
  EXPECT_EQ(InputSourceLayout(GetParam().sources, GetParam().mostRecent), GetParam().layout);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, InputSourceLayoutTest,
    testing::Values(LayoutCase{"NoSwitchYet", {us, de}, {}, 0},
                    LayoutCase{"SwitchedToTheSecond", {us, de}, {de, us}, 1},
                    LayoutCase{"SwitchedBack", {us, de}, {us, de}, 0},
                    LayoutCase{"AVariantIsALayoutOfItsOwn", {de, deNoDead}, {deNoDead, de}, 1},
                    // A source removed since: the next most recent one is in use.
                    LayoutCase{"MostRecentNoLongerASource", {us, fr}, {de, fr, us}, 1},
                    // The same layout twice is one layout of the keymap.
                    LayoutCase{"ALayoutTwice", {us, de, us, fr}, {fr}, 2},
                    // Three sources to a keymap: the fourth starts the next one.
                    LayoutCase{"TheFourthIsTheNextKeymapsFirst", {us, de, fr, ch}, {ch}, 0},
                    LayoutCase{"AnInputMethodInUse", {us, anthy}, {anthy}, std::nullopt},
                    LayoutCase{"AnInputMethodBefore", {anthy, de}, {de}, std::nullopt},
                    LayoutCase{"AnInputMethodAfter", {us, de, anthy}, {de}, 1},
                    LayoutCase{"NoSources", {}, {us}, std::nullopt}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// A receiver whose keymap changes when the test says so.
class ScriptedReceiver final : public KeyReceiver {
 public:
  KeymapPtr ChangedKeymap(std::uint32_t* layout) override {
    *layout = 0;
    return std::move(next);
  }
  KeymapPtr next;
};

class ScriptedSources final : public GnomeInputSources {
 public:
  explicit ScriptedSources(std::deque<std::optional<std::uint32_t>>* changes) : changes_(changes) {}
  std::optional<std::uint32_t> ChangedLayout() override {
    if (changes_->empty()) return std::nullopt;
    const auto change = changes_->front();
    changes_->pop_front();
    return change;
  }

 private:
  std::deque<std::optional<std::uint32_t>>* changes_;
};

TEST(InputSourceReceiverTest, ReportsTheCompositorsKeymapsWithTheLayoutOfTheSourceInUse) {
  auto compositor = std::make_shared<ScriptedReceiver>();
  std::deque<std::optional<std::uint32_t>> switches;
  const KeymapPtr first = KeymapFromNames("us,de,us", "");
  std::shared_ptr<KeyReceiver> receiver =
      FollowInputSources(compositor, KeymapPtr(xkb_keymap_ref(first.get())),
                         std::make_unique<ScriptedSources>(&switches));
  std::uint32_t layout = 99;

  EXPECT_EQ(receiver->ChangedKeymap(&layout), nullptr) << "nothing changed";

  switches = {1};  // Super+Space: the keymap stays, its layout is de's
  KeymapPtr changed = receiver->ChangedKeymap(&layout);
  EXPECT_EQ(changed.get(), first.get());
  EXPECT_EQ(layout, 1u);

  // New sources: the compositor's new keymap, still at the source in use.
  const KeymapPtr second = KeymapFromNames("fr,de,us", "");
  compositor->next.reset(xkb_keymap_ref(second.get()));
  changed = receiver->ChangedKeymap(&layout);
  EXPECT_EQ(changed.get(), second.get());
  EXPECT_EQ(layout, 1u);

  // The settings ahead of the compositor, which has one layout as yet.
  const KeymapPtr single = KeymapFromNames("us", "");
  compositor->next.reset(xkb_keymap_ref(single.get()));
  switches = {2};
  changed = receiver->ChangedKeymap(&layout);
  EXPECT_EQ(changed.get(), single.get());
  EXPECT_EQ(layout, 0u);
}

}  // namespace
}  // namespace platform::linux_backend
