// The program's side of the settings dialog: a key string checked by the
// start-up's checker, nothing saved or changed when anything is refused, and
// OK applied from the next reading on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/options.h"
#include "app/reading_log.h"
#include "app/settings.h"
#include "app/settings_file.h"
#include "app/window_menu.h"
#include "app_fixture.h"
#include "device/d2xx_unit.h"
#include "fake_settings_store.h"
#include "tests/fakes/fake_log_file.h"

namespace {

using platform::Setting;

// Each test starts and ends with the settings cleared, so options loaded or applied in one test
// never reach the next. The destructor also puts D2XXUnit::WaitForCable back to false, because
// applying reconnect = true sets it.
class SettingsDialogTest : public AppTest {
 protected:
  SettingsDialogTest() {
    ZYMUSB::ClearSettings();
    CreateWindowOnly();
  }
  ~SettingsDialogTest() override {
    ZYMUSB::ClearSettings();
    D2XXUnit::WaitForCable = false;
  }

  // Loads the settings under the given command line, which defaults to none, and drops what the
  // load writes to standard error.
  void Load(const ZYMUSB::Options& commandLine = {}) {
    ::testing::internal::CaptureStderr();
    ZYMUSB::LoadSettings(commandLine);
    ::testing::internal::GetCapturedStderr();
  }

  // Apply as OK does; "" or the reason, with the setting it names.
  std::string Apply(const platform::SettingsValues& values, Setting* setting) {
    ::testing::internal::CaptureStderr();
    const std::string reason = dialog.Apply(values, setting);
    ::testing::internal::GetCapturedStderr();
    return reason;
  }

  // The fake store keeps each settings file's text by its path. Tests seed and read
  // store.files[user], and the store's failure strings make a write or the start-at-login set-up
  // fail.
  FakeSettingsStore store;
  fakes::FakeLogFile log;
  ZYMUSB::ProgramSettingsDialog dialog;
  const std::string user = "/home/lab/.config/zym-usb/zym-usb.conf";
};

TEST_F(SettingsDialogTest, KeyStringsAreCheckedAsAtStart) {
  // CheckKeys returns "" for an accepted key string, the empty one included, and the reason
  // otherwise.
  for (const char* keys : {"~", "{TAB}", "", "{DOWN 2}"}) EXPECT_EQ(dialog.CheckKeys(keys), "");
  // An unknown key name is refused with exactly the reason the start-up's checker gives.
  EXPECT_EQ(dialog.CheckKeys("{TABB}"), ZYMUSB::CheckKeyStringOption("{TABB}"));
  EXPECT_EQ(dialog.CheckKeys("{TAB"), "a \"{\" without its \"}\"");
  // The dialog's text is UTF-8, the key string's the code page: ä on a US
  // layout and on a German one.
  EXPECT_EQ(dialog.CheckKeys("\xC3\xA4"), "no key of the keyboard layout types \"\xC3\xA4\"");
  // CheckKeys reads the fixture keyboard's layout at each call, so text refused above can pass
  // once the layout changes.
  keyboard.SetLayout(fakes::Layout::de);
  EXPECT_EQ(dialog.CheckKeys("\xC3\xA4~"), "");
  // A character outside the code page is refused even on this layout, and the reason names the
  // code page.
  EXPECT_EQ(dialog.CheckKeys("\xE2\x86\x92"),
            "das Zeichen \"\xE2\x86\x92\" kann zym-usb nicht tippen: es tippt die Zeichen von "
            "Windows-1252");
}

TEST_F(SettingsDialogTest, OkSavesAndAppliesFromTheNextReading) {
  Load();
  platform::SettingsValues values = dialog.Current();
  EXPECT_EQ(values.after, "~");
  values.after = "{TAB}";
  values.decimalPoint = true;
  values.logPath = "/media/stick/zym.csv";
  values.reconnect = true;
  values.startAtLogin = true;
  // Value-initialized; Apply sets it to the setting a refusal names, so it only matters when Apply
  // fails.
  Setting setting{};
  ASSERT_EQ(Apply(values, &setting), "");
  EXPECT_EQ(ZYMUSB::ParseSettings(store.files[user]).options.after, "{TAB}");
  EXPECT_EQ(ZYMUSB::LogPath(), "/media/stick/zym.csv");
  EXPECT_TRUE(D2XXUnit::WaitForCable);
  EXPECT_TRUE(store.startsAtLogin);
  // The reading is put straight into the shared LineBuffer and handled on this thread, so the
  // applied options show at the next line without a cable.
  ZYMUSB::LineBuffer.Clear();
  ZYMUSB::LineBuffer.Append("1,23");
  ZYMUSB::TUSBThread::HandleLine();
  // Trace: with decimal-point on, "1,23" is typed as "1.23", then the after string {TAB} adds a
  // tab.
  EXPECT_EQ(keyboard.TypedText(), "1.23\t");
  // One line in the fake log shows the reading went to the log Apply switched to.
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(dialog.Current().after, "{TAB}");
}

TEST_F(SettingsDialogTest, NothingChangesWhenAnythingIsRefused) {
  store.files[user] = "after = {DOWN}\n";
  Load();
  std::string reason;
  // A log is open at old.csv before any refusal, so a refusal that still switched the log would
  // show as a changed LogPath.
  ASSERT_TRUE(ZYMUSB::SwitchReadingLog("/media/stick/old.csv", &reason));
  struct Refusal {
    const char* name;
    std::function<void(platform::SettingsValues&)> change;
    Setting setting;
  };
  // Each case also changes after to {TAB}, a valid change that must be dropped along with the
  // refused one. The last case pairs a new log and a login start with a failing write, so neither
  // may remain when saving fails.
  const Refusal refusals[] = {
      {"refused key string", [](auto& v) { v.before = "{HOMME}"; }, Setting::Before},
      {"log that cannot be opened",
       [this](auto& v) {
         v.logPath = "/no/such/folder/zym.csv";
         log.openFailure = "No such file or directory";
       },
       Setting::Log},
      {"start at login that cannot be set up",
       [this](auto& v) {
         v.startAtLogin = true;
         store.startAtLoginFailure = "Permission denied";
       },
       Setting::StartAtLogin},
      {"settings that cannot be saved",
       [this](auto& v) {
         v.logPath = "/media/stick/new.csv";
         v.startAtLogin = true;
         store.writeFailure = "No space left on device";
       },
       Setting::Before},
  };
  // Each pass begins from dialog.Current(), and the failure strings are cleared at its end so one
  // case's failure never carries into the next.
  for (const Refusal& refusal : refusals) {
    platform::SettingsValues values = dialog.Current();
    values.after = "{TAB}";
    refusal.change(values);
    Setting setting{};
    EXPECT_NE(Apply(values, &setting), "") << refusal.name;
    EXPECT_EQ(setting, refusal.setting) << refusal.name;
    EXPECT_EQ(store.files[user], "after = {DOWN}\n") << refusal.name;
    EXPECT_EQ(ZYMUSB::ProgramOptions.after, "{DOWN}") << refusal.name;
    EXPECT_EQ(ZYMUSB::LogPath(), "/media/stick/old.csv") << refusal.name;
    EXPECT_FALSE(store.startsAtLogin) << refusal.name;
    log.openFailure.clear();
    store.startAtLoginFailure.clear();
    store.writeFailure.clear();
  }
}

TEST_F(SettingsDialogTest, TheCommandLineHoldsForThisRunAndTheDialogSaysSo) {
  store.files[user] = "after = {TAB}\n";
  ZYMUSB::Options line;
  line.after = "~~";
  line.logPath = "/tmp/run.csv";
  // given marks the options the command line set; only those outrank the saved file for this run.
  line.given = ZYMUSB::OptionAfter | ZYMUSB::OptionLog;
  Load(line);
  std::string reason;
  ASSERT_TRUE(ZYMUSB::SwitchReadingLog("/tmp/run.csv", &reason));
  // The note is non-empty only for a setting the command line gave, as the Before check below
  // shows.
  EXPECT_EQ(dialog.CommandLineNote(Setting::After),
            "Für diesen Start gilt --after \"~~\" von der Befehlszeile; was hier gespeichert "
            "wird, gilt für spätere Starts ohne sie.");
  EXPECT_EQ(dialog.CommandLineNote(Setting::Before), "");
  platform::SettingsValues values = dialog.Current();
  EXPECT_EQ(values.after, "{TAB}");  // the saved one, to edit
  values.after = "{DOWN}";
  values.logPath = "/media/stick/later.csv";
  Setting setting{};
  // The file takes the new after, while this run keeps the command line's after and log, both
  // checked below.
  ASSERT_EQ(Apply(values, &setting), "");
  EXPECT_EQ(ZYMUSB::ProgramOptions.after, "~~");
  EXPECT_EQ(ZYMUSB::LogPath(), "/tmp/run.csv");
  EXPECT_EQ(ZYMUSB::ParseSettings(store.files[user]).options.after, "{DOWN}");
}

}  // namespace
