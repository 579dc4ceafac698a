// What a start-up fault says, and where: one line (and for a usage error the
// pointer to --help) on standard error, the box in German with the line in its
// middle, then the end with the fault's exit code and nothing else.
#include "app/startup_fault.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/fake_application.h"

namespace {

// Installs the fake application so the box and the end of the process are recorded as events; it
// is removed again after each test.
class StartupFaultTest : public ::testing::Test {
 protected:
  StartupFaultTest() { platform::SetApplication(&app); }
  ~StartupFaultTest() override { platform::SetApplication(nullptr); }

  struct Reported {
    std::string err;
    int exitCode = -1;
  };
  // The fake application ends the process by throwing ProcessEnded, which is caught here for its
  // exit code. If nothing were thrown, exitCode would stay -1 and fail the comparison.
  Reported Report(const ZYMUSB::StartupFault& fault, int exitCode) {
    Reported reported;
    ::testing::internal::CaptureStderr();
    try {
      ZYMUSB::ReportStartupFault(fault, exitCode);
    } catch (const fakes::ProcessEnded& ended) {
      reported.exitCode = ended.exitCode;
    }
    reported.err = ::testing::internal::GetCapturedStderr();
    return reported;
  }

  fakes::FakeApplication app;
};

// err is what standard error gets and box is what the box shows; only the usage fault adds the
// --help pointer on standard error. The own case builds a fault from its parts, and its box shows
// the second, the first and the third, one per line.
TEST_F(StartupFaultTest, EachFaultIsItsLineThenItsBoxThenTheEnd) {
  const struct {
    const char* name;
    ZYMUSB::StartupFault fault;
    int exitCode;
    const char* err;  // UTF-8
    const char* box;  // the code page
  } cases[] = {
      {"usage", ZYMUSB::CommandLineFault("unknown argument: --bogus"), 2,
       "zym-usb: unknown argument: --bogus\n"
       "zym-usb --help lists the options.\n",
       "zym-usb kann nicht starten: die Befehlszeile enth\xE4lt einen Fehler.\n"
       "unknown argument: --bogus\n"
       "Den Men\xFC"
       "eintrag oder die Verkn\xFCpfung berichtigen; zym-usb --help nennt alle "
       "Optionen."},
      {"key string",
       ZYMUSB::KeyStringFault("--after \"\xE4\": no key of the keyboard layout types \"\xE4\""), 2,
       "zym-usb: --after \"\u00e4\": no key of the keyboard layout types \"\u00e4\"\n",
       "zym-usb kann nicht starten: diese Tasten kann es nicht tippen.\n"
       "--after \"\xE4\": no key of the keyboard layout types \"\xE4\"\n"
       "Die Tasten im Men\xFC"
       "eintrag oder in der Verkn\xFCpfung berichtigen (zym-usb --help "
       "zeigt ihre Schreibweise); ein Zeichen braucht eine Taste im Tastaturlayout."},
      {"own", {"the line", "what", "mend", ""}, 1, "zym-usb: the line\n", "what\nthe line\nmend"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Events are cleared on each pass so each case is compared alone: its box, then its end.
    app.ClearEvents();
    const Reported reported = Report(c.fault, c.exitCode);
    EXPECT_EQ(reported.err, c.err);
    EXPECT_EQ(reported.exitCode, c.exitCode);
    EXPECT_EQ(app.Events(), (std::vector<std::string>{std::string("ShowErrorBox ") + c.box,
                                                      "EndProcess " + std::to_string(c.exitCode)}));
  }
}

TEST_F(StartupFaultTest, ThePointerNamesThePlatformsHelp) {
  // HelpCommand is put back before the checks, so a failing check never leaves it changed for
  // later tests.
  ZYMUSB::HelpCommand = "zym-usb.exe --help";
  const Reported reported = Report(ZYMUSB::CommandLineFault("--log needs the path of a file"), 2);
  ZYMUSB::HelpCommand = "zym-usb --help";
  EXPECT_EQ(reported.err,
            "zym-usb: --log needs the path of a file\nzym-usb.exe --help lists the options.\n");
  ASSERT_EQ(app.ErrorBoxes().size(), 1u);
  EXPECT_NE(app.ErrorBoxes()[0].text.find("zym-usb.exe --help nennt alle Optionen"),
            std::string::npos);
}

}  // namespace
