// The saved settings on Linux: where they live, a write that replaces the
// whole file or leaves the old one, and the autostart entry added and removed
// exactly.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/linux/settings/xdg_settings_store.h"
#include "test_support.h"

namespace platform::linux_backend {
namespace {

// Reads the file in binary mode, so an embedded NUL or a "\n" comes back byte for byte.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only the entries directly inside the folder, without recursion, and as a set so the order of
// listing does not matter. A temporary file left next to the settings would show up here. A
// missing folder throws std::filesystem::filesystem_error.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(XdgSettingsStore, FollowsXdgConfigHomeElseTheHomeFolder) {
  // Both variables are saved first so the test can put the environment back at its end.
  const char* savedXdg = getenv("XDG_CONFIG_HOME");
  const char* savedHome = getenv("HOME");
  // The values are copied because setenv may overwrite the storage that getenv's pointers refer
  // to.
  const std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
  setenv("XDG_CONFIG_HOME", "/srv/cfg", 1);
  EXPECT_EQ(XdgSettingsStore::ForThisUser().UserSettingsPath(), "/srv/cfg/zym-usb/zym-usb.conf");
  EXPECT_EQ(XdgSettingsStore::ForThisUser().StartAtLoginPath(),
            "/srv/cfg/autostart/zym-usb.desktop");
  // A relative XDG_CONFIG_HOME counts as unset, and the path falls back to HOME/.config.
  setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  setenv("HOME", "/home/lab", 1);
  EXPECT_EQ(XdgSettingsStore::ForThisUser().UserSettingsPath(),
            "/home/lab/.config/zym-usb/zym-usb.conf");
  // The machine defaults stay in /etc whatever the environment says.
  EXPECT_EQ(XdgSettingsStore::ForThisUser().MachineDefaultsPath(), "/etc/zym-usb.conf");
  // A variable that was unset before is unset again rather than set to an empty string.
  savedXdg ? setenv("XDG_CONFIG_HOME", xdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

TEST(XdgSettingsStore, ReadsOrSaysMissingOrWhy) {
  platform_linux_test::TempDir dir;
  // The second argument is the config folder: the user settings land under it in
  // zym-usb/zym-usb.conf.
  XdgSettingsStore store("", dir.Path(), "/usr/bin/zym-usb");
  std::string content, reason;
  EXPECT_EQ(store.ReadFile(dir.Path() + "/none.conf", &content, &reason), FileRead::Missing);
  // The length is 16: the 14 characters up to and including "\n", then the NUL and the "x".
  // Reading all 16 shows that nothing stops at the NUL.
  const std::string path = dir.WriteFile("a.conf", std::string("after = {TAB}\n\0x", 16));
  EXPECT_EQ(store.ReadFile(path, &content, &reason), FileRead::Read);
  EXPECT_EQ(content, std::string("after = {TAB}\n\0x", 16));
  // A folder opens but cannot be read as a file, so the result is Failed, and the reason is the
  // system's text for EISDIR.
  EXPECT_EQ(store.ReadFile(dir.MakeDir("folder"), &content, &reason), FileRead::Failed);
  EXPECT_EQ(reason, "Is a directory");
}

TEST(XdgSettingsStore, AWriteReplacesTheWholeFileAndMakesItsFolders) {
  platform_linux_test::TempDir dir;
  XdgSettingsStore store("", dir.Path(), "/usr/bin/zym-usb");
  const std::string path = store.UserSettingsPath();
  std::string reason;
  // The first write has to create the zym-usb folder itself. The second one replaces the file.
  ASSERT_TRUE(store.WriteFileAtomically(path, "after = {TAB}\n", &reason)) << reason;
  ASSERT_TRUE(store.WriteFileAtomically(path, "after = ~\n", &reason)) << reason;
  EXPECT_EQ(Contents(path), "after = ~\n");
  // Only the settings file remains, so no temporary file of either write is left behind.
  EXPECT_EQ(Names(dir.Path() + "/zym-usb"), std::set<std::string>{"zym-usb.conf"});
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// A full disk, as the file-size limit makes it for this process: the write
// fails, says why, and leaves the old file and nothing else.
TEST(XdgSettingsStore, AFailedWriteLeavesTheOldFile) {
  platform_linux_test::TempDir dir;
  XdgSettingsStore store("", dir.Path(), "/usr/bin/zym-usb");
  const std::string path = store.UserSettingsPath();
  std::string reason;
  ASSERT_TRUE(store.WriteFileAtomically(path, "after = {TAB}\n", &reason));
  rlimit saved;
  // The limit is restored before any expectation runs, so the rest of the test and gtest's own
  // output are not limited.
  getrlimit(RLIMIT_FSIZE, &saved);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignored, it makes
  // the write fail with EFBIG instead.
  const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Eight bytes: the 100-byte write cannot fit, while the existing 14-byte file is never written
  // again.
  small.rlim_cur = 8;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool written = store.WriteFileAtomically(path, std::string(100, 'x'), &reason);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(reason, "File too large");
  EXPECT_EQ(Contents(path), "after = {TAB}\n");
  EXPECT_EQ(Names(dir.Path() + "/zym-usb"), std::set<std::string>{"zym-usb.conf"});

  // A folder in the way of the file: refused, nothing left behind.
  const std::string blocked = dir.MakeDir("blocked/zym-usb.conf");
  // A folder with something inside cannot be replaced by renaming a file over it.
  dir.WriteFile("blocked/zym-usb.conf/inside", "kept");
  EXPECT_FALSE(store.WriteFileAtomically(blocked, "after = ~\n", &reason));
  EXPECT_EQ(Names(dir.Path() + "/blocked"), std::set<std::string>{"zym-usb.conf"});
}

TEST(XdgSettingsStore, StartAtLoginAddsAndRemovesExactlyItsEntry) {
  platform_linux_test::TempDir dir;
  // The program path contains a space, so the Exec line must quote it.
  XdgSettingsStore store("", dir.Path(), "/opt/zym usb/zym-usb");
  // A foreign entry that both turning on and turning off must leave in place.
  dir.WriteFile("autostart/other.desktop", "[Desktop Entry]\n");
  std::string reason;
  EXPECT_FALSE(store.StartsAtLogin());
  ASSERT_TRUE(store.SetStartAtLogin(true, &reason)) << reason;
  EXPECT_TRUE(store.StartsAtLogin());
  const std::string entry = Contents(dir.Path() + "/autostart/zym-usb.desktop");
  EXPECT_EQ(entry, AutostartEntry("/opt/zym usb/zym-usb"));
  EXPECT_NE(entry.find("\nExec=\"/opt/zym usb/zym-usb\"\n"), std::string::npos) << entry;
  EXPECT_EQ(Names(dir.Path() + "/autostart"),
            (std::set<std::string>{"other.desktop", "zym-usb.desktop"}));
  ASSERT_TRUE(store.SetStartAtLogin(false, &reason)) << reason;
  EXPECT_FALSE(store.StartsAtLogin());
  EXPECT_EQ(Names(dir.Path() + "/autostart"), std::set<std::string>{"other.desktop"});
  // Turning off an entry that is not there still succeeds.
  EXPECT_TRUE(store.SetStartAtLogin(false, &reason));  // already off
}

}  // namespace
}  // namespace platform::linux_backend
