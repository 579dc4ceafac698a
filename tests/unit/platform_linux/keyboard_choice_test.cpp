// The choice of the keyboard output over the table: every entry with its
// probe faked, on a Wayland session and without one, and by --keyboard,
// against the output chosen, the probes asked, the start-up line and what
// the user is told where nothing reaches native Wayland windows.
#include "platform/linux/keyboard/keyboard_choice.h"

#include <gtest/gtest.h>

#include <set>

#include "named_keymap.h"
#include "platform/linux/keyboard/default_layout.h"
#include "platform/linux/keyboard/receiver_keymap.h"

namespace platform::linux_backend {
namespace {

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const OutputEntry& entry : KeyboardOutputs()) names.push_back(entry.name);
  return names;
}

TEST(KeyboardChoice, TheTableHoldsTheOutputsInTheOrderOfTheChoice) {
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"wayland", "mutter", "kwin", "portal", "uinput", "x11"}));
  // Only the last resort goes without a probe.
  for (const OutputEntry& entry : KeyboardOutputs()) {
    EXPECT_EQ(entry.available == nullptr, &entry == &KeyboardOutputs().back()) << entry.name;
    EXPECT_NE(entry.open, nullptr) << entry.name;
  }
}

// On a Wayland session with only the output at index `offered` available
// (none: past the end), and without Wayland, and named by --keyboard.
TEST(KeyboardChoice, TakesTheFirstAvailableOutputAndAsksNoFurther) {
  const std::vector<std::string> names = Names();
  for (std::size_t offered = 0; offered <= names.size(); ++offered) {
    for (const bool wayland : {true, false}) {
      SCOPED_TRACE(testing::Message() << "offered " << offered << " wayland " << wayland);
      std::vector<std::string> asked;
      const KeyboardPlan plan = PlanKeyboard(
          {}, [&] { return wayland; },
          [&](const OutputEntry& entry) {
            asked.push_back(entry.name);
            return offered < names.size() && entry.name == names[offered];
          });
      ASSERT_NE(plan.output, nullptr);
      const std::size_t probed = names.size() - 1;  // every entry but x11 has a probe
      if (!wayland) {
        EXPECT_STREQ(plan.output->name, "x11");
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(plan.unreached, "");
        continue;
      }
      const std::size_t chosen = std::min(offered, probed);
      EXPECT_EQ(plan.output->name, names[chosen]);
      EXPECT_EQ(asked, std::vector<std::string>(names.begin(),
                                                names.begin() + std::min(offered + 1, probed)));
      EXPECT_EQ(plan.unreached.empty(), offered < probed) << plan.unreached;
    }
  }
}

TEST(KeyboardChoice, KeyboardOptionDecidesAloneForEveryName) {
  for (const std::string& name : Names()) {
    bool asked = false;
    const KeyboardPlan plan = PlanKeyboard(
        {name, "", ""}, [&] { return asked = true; },
        [&](const OutputEntry&) { return asked = true; });
    ASSERT_NE(plan.output, nullptr);
    EXPECT_EQ(plan.output->name, name);
    EXPECT_FALSE(asked) << name;
    EXPECT_EQ(plan.unreached, "");
  }
}

// A Wayland desktop that offers none of the outputs for its own windows
// (Weston): XTest is the last resort, and every output that was probed is
// named, in the order of the table, for the user to be told.
TEST(KeyboardChoice, NothingForNativeWindowsNamesEveryOutputTried) {
  const KeyboardPlan plan = PlanKeyboard(
      {}, [] { return true; }, [](const OutputEntry&) { return false; });
  ASSERT_NE(plan.output, nullptr);
  EXPECT_STREQ(plan.output->name, "x11");
  EXPECT_EQ(plan.unreached, "wayland, mutter, kwin, portal, uinput");
}

TEST(KeyboardChoice, TheStartLineNamesOutputAndKeymap) {
  const struct {
    const char* output;
    const char* line;
  } cases[] = {
      {"wayland",
       "zym-usb: typing through wayland (the compositor's virtual keyboard) by the keymap "
       "\"German\" (src)"},
      {"mutter",
       "zym-usb: typing through mutter (GNOME's remote desktop) by the keymap "
       "\"German\" (src)"},
      {"kwin", "zym-usb: typing through kwin (KWin's fake input) by the keymap \"German\" (src)"},
      {"portal",
       "zym-usb: typing through portal (the desktop portal's remote desktop) by the keymap "
       "\"German\" (src)"},
      {"uinput", "zym-usb: typing through uinput (/dev/uinput) by the keymap \"German\" (src)"},
      {"x11", "zym-usb: typing through x11 (XTest) by the keymap \"German\" (src)"},
  };
  std::set<std::string> covered;
  for (const auto& c : cases) {
    EXPECT_EQ(KeyboardLine(*FindKeyboardOutput(c.output), "German", "src"), c.line);
    covered.insert(c.output);
  }
  EXPECT_EQ(covered.size(), KeyboardOutputs().size());
}

// A direct output that the desktop refuses at its open (an access error, an
// interface or method it does not have) gives way to the portal, if the
// portal is there; nothing else does, and --keyboard decides alone.
TEST(KeyboardChoice, ADirectOutputThatFailsToOpenGivesWayToThePortal) {
  for (const std::string& failed : Names()) {
    for (const bool portalThere : {true, false}) {
      for (const bool named : {false, true}) {
        SCOPED_TRACE(failed + (portalThere ? " portal there" : " no portal") +
                     (named ? " --keyboard" : ""));
        std::vector<std::string> asked;
        const KeyboardRequest request{named ? failed : "", "", ""};
        const OutputEntry* next =
            FallBackToPortal(request, *FindKeyboardOutput(failed), [&](const OutputEntry& entry) {
              asked.push_back(entry.name);
              return portalThere;
            });
        const bool direct = failed == "wayland" || failed == "mutter" || failed == "kwin";
        if (direct && portalThere && !named) {
          ASSERT_NE(next, nullptr);
          EXPECT_STREQ(next->name, "portal");
        } else {
          EXPECT_EQ(next, nullptr);
        }
        EXPECT_EQ(asked, direct && !named ? std::vector<std::string>{"portal"}
                                          : std::vector<std::string>{});
      }
    }
  }
}

// The compositor's keymap as a test gives it: what the wait was allowed, and
// a keymap or none.
class FakeWatch final : public CompositorKeymapWatch {
 public:
  explicit FakeWatch(const char* layout) : layout_(layout) {}
  KeymapPtr WaitForKeymap(std::chrono::milliseconds timeout, std::uint32_t* layout) override {
    waited = timeout;
    *layout = 1;
    if (layout_ == nullptr) return nullptr;
    return KeymapPtr(xkb_keymap_ref(platform_linux_test::NamedKeymap(layout_).get()));
  }
  KeymapPtr ChangedKeymap(std::uint32_t*) override { return nullptr; }

  std::chrono::milliseconds waited{0};

 private:
  const char* layout_;
};

TEST(KeymapWait, TheCompositorsKeymapIsWaitedForThreeSecondsAndItsWatchFollowsIt) {
  auto watch = std::make_shared<FakeWatch>("de");
  OpenedOutput opened;
  std::string error;
  ASSERT_TRUE(AwaitCompositorKeymap(watch, &opened, &error)) << error;
  EXPECT_EQ(watch->waited, std::chrono::milliseconds(3000));
  ASSERT_NE(opened.keymap, nullptr);
  EXPECT_STREQ(xkb_keymap_layout_get_name(opened.keymap.get(), 0), "German");
  EXPECT_EQ(opened.layout, 1u);
  EXPECT_EQ(opened.keymapSource, "the compositor's");
  EXPECT_EQ(opened.receiver, watch);
  EXPECT_TRUE(opened.followKeymap);
}

TEST(KeymapWait, NoKeymapWithinTheWaitNamesTheWayOutWithLayout) {
  auto watch = std::make_shared<FakeWatch>(nullptr);
  OpenedOutput opened;
  std::string error;
  EXPECT_FALSE(AwaitCompositorKeymap(watch, &opened, &error));
  EXPECT_EQ(watch->waited, std::chrono::milliseconds(3000));
  EXPECT_EQ(error,
            "the Wayland compositor sent no keymap to type by within 3 s: name it with --layout "
            "LAYOUT[:VARIANT]");
  EXPECT_EQ(opened.receiver, nullptr);
}

TEST(KeymapWait, LayoutNamedIsTakenAsItIsAndNotFollowed) {
  OutputContext context(
      NamedKeymap{KeymapPtr(platform_linux_test::NamedKeymap("fr").release()), "fr:bepo"});
  OpenedOutput opened;
  ReceiverKeymap keymap;
  std::string error;
  ASSERT_TRUE(keymap.Listen(context, &error)) << error;
  ASSERT_TRUE(keymap.Complete(context, &opened, &error)) << error;
  EXPECT_STREQ(xkb_keymap_layout_get_name(opened.keymap.get(), 0), "French");
  EXPECT_EQ(opened.keymapSource, "--layout fr:bepo");
  EXPECT_FALSE(opened.followKeymap);
  EXPECT_EQ(opened.receiver, nullptr);
}

TEST(DefaultLayout, EnvironmentThenTheSystemFileThenUs) {
  const char* file =
      "# KEYBOARD CONFIGURATION FILE\n"
      "XKBMODEL=\"pc105\"\n"
      "XKBLAYOUT=\"de,us\"\n"
      "XKBVARIANT=\"nodeadkeys,\"\n";
  const struct {
    const char *layout, *variant;
    std::string fileText;
    const char *expectedLayout, *expectedVariant, *from;
  } cases[] = {
      {"fr", nullptr, file, "fr", "", "XKB_DEFAULT_LAYOUT"},
      {"fr,de", "bepo,", file, "fr", "bepo", "XKB_DEFAULT_LAYOUT"},
      {nullptr, nullptr, file, "de", "nodeadkeys", "/etc/default/keyboard"},
      {"", nullptr, "XKBLAYOUT=fr\n", "fr", "", "/etc/default/keyboard"},
      {nullptr, nullptr, "XKBMODEL=pc105\n", "us", "", "neither"},
      {nullptr, nullptr, "", "us", "", "neither"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileText);
    const DefaultLayout found = DefaultLayoutFrom(c.layout, c.variant, c.fileText);
    EXPECT_EQ(found.layout, c.expectedLayout);
    EXPECT_EQ(found.variant, c.expectedVariant);
    EXPECT_NE(found.from.find(c.from), std::string::npos) << found.from;
  }
}

}  // namespace
}  // namespace platform::linux_backend
