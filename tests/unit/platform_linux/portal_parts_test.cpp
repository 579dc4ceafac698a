// The portal output's parts that need no desktop: the restore token's store
// (absent, kept, unreadable, unwritable), the permission's steps over a
// desktop that answers each Start as a test says, and the keymap and group
// of the desktop's devices.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <string>
#include <vector>

#include "named_keymap.h"
#include "platform/linux/keyboard/portal/device_keymaps.h"
#include "platform/linux/keyboard/portal/portal_permission.h"
#include "platform/linux/keyboard/portal/restore_token_store.h"
#include "test_support.h"

namespace platform::linux_backend {
namespace {

// Reads the whole file into a string; a file that cannot be opened yields an empty string, so a
// comparison with it simply fails.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder does not exist before the first Save, so Save has to create it; afterwards the file
// may be read and written by its owner only (0600) and the folder used by its owner only (0700),
// as the mode checks require.
TEST(RestoreTokenStore, KeepsOneTokenForItsOwnerAlone) {
  platform_linux_test::TempDir dir;
  const RestoreTokenStore store(dir.Path() + "/state/zym-usb");
  EXPECT_EQ(store.Load(), "");
  std::string error;
  ASSERT_TRUE(store.Save("0f6c9d3e-7a43-4b8e-9d58-1c2b3a4d5e6f", &error)) << error;
  EXPECT_EQ(store.Load(), "0f6c9d3e-7a43-4b8e-9d58-1c2b3a4d5e6f");
  struct stat file {
  }, folder{};
  ASSERT_EQ(stat(store.Path().c_str(), &file), 0);
  ASSERT_EQ(stat(store.Folder().c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  // A second Save replaces the first token rather than adding to it, and the file holds the token
  // followed by one newline.
  ASSERT_TRUE(store.Save("second", &error)) << error;
  EXPECT_EQ(ReadAll(store.Path()), "second\n");
  // Any side file Save writes next to the token must be gone once Save returns.
  EXPECT_NE(access((store.Path() + ".new").c_str(), F_OK), 0) << "nothing left beside it";
  store.Forget();
  EXPECT_EQ(store.Load(), "");
  store.Forget();  // twice: nothing to do
}

// Each text is rejected both ways: found in the file, Load treats it as no token; offered to Save,
// it is refused with a non-empty error. The texts are empty, hold a space, run to 300 characters,
// hold a tab, or hold non-ASCII bytes.
TEST(RestoreTokenStore, WhatIsNoTokenIsNeitherTakenNorKept) {
  platform_linux_test::TempDir dir;
  // Built on the temp folder itself, so the file WriteFile names below is exactly the store's
  // file.
  const RestoreTokenStore store(dir.Path());
  for (const std::string& text :
       {std::string(""), std::string("two words\n"), std::string(300, 'a'),
        std::string("tab\there"), std::string("\xc3\xa4")}) {
    SCOPED_TRACE(text);
    dir.WriteFile("portal-restore-token", text);
    EXPECT_EQ(store.Load(), "");
    std::string error;
    EXPECT_FALSE(store.Save(text, &error));
    EXPECT_FALSE(error.empty());
  }
  // An empty folder is what ForUser gives when no home is known; Save then fails with an error
  // naming $HOME, and Load finds nothing.
  const RestoreTokenStore nowhere("");
  std::string error;
  EXPECT_FALSE(nowhere.Save("token", &error));
  EXPECT_NE(error.find("$HOME"), std::string::npos) << error;
  EXPECT_EQ(nowhere.Load(), "");
}

TEST(RestoreTokenStore, TheUsersFolderFollowsXdgStateHomeThenHome) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  // Copies are taken because the strings getenv returned may not survive the setenv calls below.
  const std::string savedState = state ? state : "", savedHome = home ? home : "";
  setenv("XDG_STATE_HOME", "/s", 1);
  setenv("HOME", "/h", 1);
  EXPECT_EQ(RestoreTokenStore::ForUser().Path(), "/s/zym-usb/portal-restore-token");
  setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as XDG's rules have it
  EXPECT_EQ(RestoreTokenStore::ForUser().Folder(), "/h/.local/state/zym-usb");
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(RestoreTokenStore::ForUser().Folder(), "/h/.local/state/zym-usb");
  unsetenv("HOME");
  EXPECT_EQ(RestoreTokenStore::ForUser().Folder(), "");
  // By here both variables are unset, so putting back only those that had a value leaves the
  // environment as the test found it.
  if (state) setenv("XDG_STATE_HOME", savedState.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1);
}

// A desktop that answers the Starts in turn as the test lists them, and
// records the tokens it was given.
class ScriptedDesktop final : public PortalStarter {
 public:
  explicit ScriptedDesktop(std::vector<StartResult> answers) : answers_(std::move(answers)) {}
  // Every call is recorded first, so a call past the script still shows up in given; it answers
  // Failed with its own message, which makes an extra ask fail the case's checks.
  StartResult Start(const std::string& restoreToken) override {
    given.push_back(restoreToken);
    if (given.size() > answers_.size()) return {StartAnswer::Failed, "", "asked too often"};
    return answers_[given.size() - 1];
  }
  std::vector<std::string> given;

 private:
  std::vector<StartResult> answers_;
};

TEST(PortalPermission, AskedOnceWithTheKeptTokenAndOnceMoreWithoutIt) {
  const StartResult granted{StartAnswer::Granted, "new-token", ""};
  const StartResult refused{StartAnswer::Refused, "", ""};
  const StartResult failed{StartAnswer::Failed, "", "the desktop could not ask"};
  // One row per path through AskPermission: the token kept beforehand, the desktop's answers in
  // order, the tokens it must have been given, the resulting permission and the token kept
  // afterwards.
  const struct {
    const char* name;
    const char* kept;  // nullptr: none
    std::vector<StartResult> answers;
    std::vector<std::string> given;
    Permission permission;
    const char* keptAfter;  // nullptr: none
  } cases[] = {
      {"absent: the dialog, its token kept",
       nullptr,
       {granted},
       {""},
       Permission::Granted,
       "new-token"},
      {"kept: no dialog, the new token kept",
       "old",
       {granted},
       {"old"},
       Permission::Granted,
       "new-token"},
      {"stale: dropped and asked again once",
       "old",
       {failed, granted},
       {"old", ""},
       Permission::Granted,
       "new-token"},
      {"stale, and the new ask fails: no third",
       "old",
       {failed, failed},
       {"old", ""},
       Permission::Failed,
       nullptr},
      {"refused in the dialog", nullptr, {refused}, {""}, Permission::Refused, nullptr},
      {"the token's dialog refused: not asked again",
       "old",
       {refused},
       {"old"},
       Permission::Refused,
       nullptr},
      {"stale, then refused", "old", {failed, refused}, {"old", ""}, Permission::Refused, nullptr},
      {"granted without a token: the spent one dropped",
       "old",
       {{StartAnswer::Granted, "", ""}},
       {"old"},
       Permission::Granted,
       nullptr},
      {"no token kept and the desktop fails", nullptr, {failed}, {""}, Permission::Failed, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case, so no case sees a token another left behind.
    platform_linux_test::TempDir dir;
    const RestoreTokenStore store(dir.Path() + "/zym-usb");
    std::string error;
    if (c.kept != nullptr) {
      ASSERT_TRUE(store.Save(c.kept, &error)) << error;
    }
    ScriptedDesktop desktop(c.answers);
    const PermissionOutcome outcome = AskPermission(desktop, store);
    EXPECT_EQ(desktop.given, c.given);
    EXPECT_EQ(outcome.permission, c.permission);
    EXPECT_EQ(store.Load(), c.keptAfter != nullptr ? c.keptAfter : "");
    EXPECT_EQ(outcome.notice, "");
    // On failure the error carried out is the desktop's message from its failed answer; every
    // failing row uses that same message.
    if (c.permission == Permission::Failed) {
      EXPECT_EQ(outcome.error, "the desktop could not ask");
    }
  }
}

// A folder that cannot be made (a file stands in its way, which stops root
// too): the permission holds for this run, and the user is told it is not kept.
TEST(PortalPermission, AnUnwritableFolderGrantsAllTheSameAndSaysWhatIsLost) {
  platform_linux_test::TempDir dir;
  const std::string file = dir.WriteFile("state", "");
  const RestoreTokenStore store(file + "/zym-usb");
  ScriptedDesktop desktop({{StartAnswer::Granted, "new-token", ""}});
  const PermissionOutcome outcome = AskPermission(desktop, store);
  EXPECT_EQ(outcome.permission, Permission::Granted);
  EXPECT_NE(outcome.notice.find("cannot be kept for the next start"), std::string::npos);
  EXPECT_EQ(outcome.notice.find("new-token"), std::string::npos) << "never the token itself";
}

// After the lock: the kept token only, and kept when the desktop refuses to
// start yet, so that no later try needs the dialog.
TEST(PortalPermission, AfterTheLockOnlyTheKeptTokenIsTriedAndKept) {
  platform_linux_test::TempDir dir;
  const RestoreTokenStore store(dir.Path() + "/zym-usb");
  std::string error;
  ASSERT_TRUE(store.Save("old", &error)) << error;
  ScriptedDesktop desktop(
      {{StartAnswer::Failed, "", "inhibited"}, {StartAnswer::Granted, "new-token", ""}});
  // The first Start fails, and RestorePermission keeps the old token, where AskPermission drops a
  // token whose Start failed.
  EXPECT_EQ(RestorePermission(desktop, store).permission, Permission::Failed);
  EXPECT_EQ(store.Load(), "old");
  EXPECT_EQ(RestorePermission(desktop, store).permission, Permission::Granted);
  // Both tries used the kept token and neither fell back to an empty one, so the dialog was never
  // asked for.
  EXPECT_EQ(desktop.given, (std::vector<std::string>{"old", "old"}));
  EXPECT_EQ(store.Load(), "new-token");
}

TEST(PortalPermission, TheRefusalSaysWhatWasRefusedAndHowToAllowIt) {
  const ZYMUSB::StartupFault fault = PortalRefusedFault();
  EXPECT_NE(fault.line.find("refused zym-usb the keyboard"), std::string::npos);
  EXPECT_NE(fault.line.find("start zym-usb again and allow"), std::string::npos);
  EXPECT_EQ(fault.line.find('\n'), std::string::npos) << "one line";
  EXPECT_NE(fault.what.find("abgelehnt"), std::string::npos);
  // rfind from position 0 can match only at the start, so this checks that mend begins with the
  // prefix.
  EXPECT_EQ(fault.mend.rfind("Abhilfe: ", 0), 0u);
}

// release hands the one reference from NamedKeymap to the other pointer type without taking
// another; a failed compile stays nullptr.
KeymapPtr Named(const char* layouts) {
  return KeymapPtr(platform_linux_test::NamedKeymap(layouts).release());
}

TEST(DeviceKeymaps, ANewDeviceAndTheGroupAreReportedOnceEach) {
  DeviceKeymaps keymaps;
  // Starts at 99 so that the 0 checked below can only come from Changed writing it.
  std::uint32_t layout = 99;
  EXPECT_EQ(keymaps.Changed(&layout), nullptr) << "no device yet";
  keymaps.DeviceAdded(Named("us,de"));
  EXPECT_TRUE(keymaps.HasDevice());
  KeymapPtr first = keymaps.Changed(&layout);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(layout, 0u);
  EXPECT_EQ(keymaps.Changed(&layout), nullptr) << "nothing changed since";

  // GNOME 48 sends no group: its input source in use is followed.
  keymaps.SourceChanged(1);
  ASSERT_NE(keymaps.Changed(&layout), nullptr);
  EXPECT_EQ(layout, 1u);
  // Once the compositor sends the group, its word counts.
  keymaps.GroupChanged(0);
  ASSERT_NE(keymaps.Changed(&layout), nullptr);
  EXPECT_EQ(layout, 0u);
  // Once a group has been sent, a source change is ignored: the layout stays 0, so Changed has
  // nothing to report.
  keymaps.SourceChanged(1);
  EXPECT_EQ(keymaps.Changed(&layout), nullptr);
  keymaps.GroupChanged(1);
  ASSERT_NE(keymaps.Changed(&layout), nullptr);
  EXPECT_EQ(layout, 1u);

  // A layout change: the device goes, a new one comes with its keymap.
  keymaps.DeviceRemoved();
  EXPECT_FALSE(keymaps.HasDevice());
  // The layout was 1, but fr has only one layout, so Changed falls back to layout 0.
  keymaps.DeviceAdded(Named("fr"));
  KeymapPtr replaced = keymaps.Changed(&layout);
  ASSERT_NE(replaced, nullptr);
  EXPECT_STREQ(xkb_keymap_layout_get_name(replaced.get(), 0), "French");
  EXPECT_EQ(layout, 0u) << "a group past the new keymap's layouts is its first";
  // A device without a keymap keeps the one before.
  keymaps.DeviceRemoved();
  // A device added without a keymap still counts as present, yet Changed reports nothing and
  // Keymap still gives fr's.
  keymaps.DeviceAdded(nullptr);
  EXPECT_TRUE(keymaps.HasDevice());
  EXPECT_EQ(keymaps.Changed(&layout), nullptr);
  EXPECT_STREQ(xkb_keymap_layout_get_name(keymaps.Keymap(), 0), "French");
}

}  // namespace
}  // namespace platform::linux_backend
