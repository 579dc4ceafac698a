// The program's start-up: its calls and values in order, a failure at each
// step, the purge, and the end of the process, from the main thread and from
// the reader thread.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/options.h"
#include "app/zymusb.h"
#include "app_fixture.h"
#include "tests/fakes/await.h"

using fakes::Await;
using fakes::AwaitDeadline;
using fakes::DriverFunction;
using fakes::ProcessEnded;
using platform::FT_STATUS;
using Lines = std::vector<std::string>;

namespace {

class StartupTest : public AppTest {
 protected:
  // Runs the program; returns the exit code it ended with.
  int RunMain() {
    try {
      ZYMUSB::Main();
    } catch (const ProcessEnded& ended) {
      return ended.exitCode;
    }
    return -1;  // Main came back without ending the process
  }
};

// The calls Main makes on the main thread, in this order, before the reader starts. A failure
// case's callsMade is how many of these it sees, the failing one included.
const Lines kSettingCalls = {
    "FT_OpenEx(\"ZYM / USB\", 2)",  "FT_SetBaudRate(4800)", "FT_SetDataCharacteristics(8, 0, 0)",
    "FT_SetFlowControl(0, 17, 19)", "FT_Purge(1)",          "FT_SetLatencyTimer(2)",
    "FT_SetChars(13, 1, 0, 0)"};

TEST_F(StartupTest, OpensAndConfiguresTheCableThenRunsTheWindowAndEndsWithExitCode0) {
  std::string titleAtOpen;
  bool windowAtPurge = true;
  // Hooks on the first OpenEx and the first Purge sample the title and the window: the title is
  // set before the cable opens, and the window is made only after the purge.
  driver.OnCall(DriverFunction::OpenEx, 1, [&] { titleAtOpen = app.Title(); });
  driver.OnCall(DriverFunction::Purge, 1, [&] { windowAtPurge = app.FormCreated(); });
  std::string captionInLoop, titleInLoop;
  bool shownInLoop = false;
  // Runs in place of the window's loop and records the window as it is while the program runs.
  app.SetLoop([&] {
    captionInLoop = app.Form1().Panel1().Caption();
    titleInLoop = app.Title();
    shownInLoop = app.Form1().Shown();
  });

  EXPECT_EQ(RunMain(), 0);

  // EndProcess 0 follows Run, so ending the loop ends the process with exit code 0.
  EXPECT_EQ(app.Events(), (Lines{"Initialize", "SetTitle ZYM --> USB", "CreateForm",
                                 "SetIcon form icon", "Run", "EndProcess 0"}));
  EXPECT_EQ(titleAtOpen, "ZYM --> USB");
  EXPECT_FALSE(windowAtPurge);
  const auto calls = driver.Calls();
  ASSERT_GE(calls.size(), kSettingCalls.size());
  // Each setting call is made on the main thread with the handle the fake's OpenEx gave.
  for (std::size_t i = 0; i < kSettingCalls.size(); ++i) {
    EXPECT_EQ(calls[i].Text(), kSettingCalls[i]);
    EXPECT_EQ(calls[i].thread, std::this_thread::get_id());
    EXPECT_EQ(calls[i].handle, driver.kHandle);
  }
  // Everything after the purge is the reader's.
  for (std::size_t i = kSettingCalls.size(); i < calls.size(); ++i) {
    EXPECT_NE(calls[i].thread, std::this_thread::get_id());
  }
  EXPECT_EQ(captionInLoop, "USB o.k.");
  EXPECT_EQ(titleInLoop, "ZYM --> USB");
  EXPECT_TRUE(shownInLoop);
  EXPECT_STREQ(app.Form1().Description().caption, "ZYM");
  EXPECT_TRUE(app.ErrorBoxes().empty());
}

// One failing start-up step: function fails on its first call with status, and callsMade counts
// the calls made up to and including it. For example, BaudRate fails at the second call, so the
// driver saw OpenEx and SetBaudRate.
struct StepFailure {
  const char* name;
  DriverFunction function;
  FT_STATUS status;
  std::size_t callsMade;
  // The box's first line. When line is given, it is used for both standard error and the box, so
  // text goes unused, as in BaudRate.
  const char* text;
  const char* line = nullptr;  // on standard error; nullptr: the text
};

void PrintTo(const StepFailure& c, std::ostream* os) {
  *os << c.name;
}

class StartupFailureTest : public StartupTest, public ::testing::WithParamInterface<StepFailure> {};

TEST_P(StartupFailureTest, ShowsTheBoxEndsWithExitCode1AndGoesNoFurther) {
  const StepFailure& c = GetParam();
  driver.FailCall(c.function, 1, c.status);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunMain(), 1);
  // The box's text on its line, with the cause in parentheses after it.
  const std::string line = c.line != nullptr ? c.line : c.text;
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.substr(0, line.size()), line) << err;
  // The only newline is the last character, so standard error gets exactly one line.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;

  // No call follows the failing one.
  EXPECT_EQ(driver.CallTexts(), Lines(kSettingCalls.begin(), kSettingCalls.begin() + c.callsMade));
  const auto boxes = app.ErrorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(FirstLine(boxes[0].text), line);
  EXPECT_TRUE(boxes[0].onMainThread);
  // The window is never created, and the events hold no CreateForm or Run.
  EXPECT_FALSE(app.FormCreated());
  EXPECT_EQ(app.Events(), (Lines{"Initialize", "SetTitle ZYM --> USB",
                                 "ShowErrorBox " + boxes[0].text, "EndProcess 1"}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StartupFailureTest,
    ::testing::Values(
        StepFailure{"NoCable", DriverFunction::OpenEx, 2, 1,
                    "ZYM --> USB Kabel nicht angeschlossen - Device Not Found...."},
        StepFailure{"BaudRate", DriverFunction::SetBaudRate, 7, 2, "", "FT_SetBaudRate: status 7"},
        StepFailure{"DataCharacteristics", DriverFunction::SetDataCharacteristics, 1, 3,
                    "FT_SetDataCharacteristics - Invalid Handle..."},
        StepFailure{"FlowControl", DriverFunction::SetFlowControl, 6, 4,
                    "FT_SetFlowControl - Invalid Parameter ..."},
        StepFailure{"Purge", DriverFunction::Purge, 4, 5, " - IO Fehler - USB-Kabel entfernt? -"}),
    [](const auto& info) { return std::string(info.param.name); });

// The chip's pace is asked for, never required: a driver without the calls
// or one that refuses them still reads, at the chip's default pace.
struct PaceCase {
  const char* name;
  // False: the driver table is installed without FT_SetLatencyTimer and FT_SetChars.
  bool driverHasThem;
  DriverFunction refused;  // its first call fails with status 4
  const char* line;        // on standard error
  // How many setting calls precede the reader's first call: 5 without the pace calls, 7 when they
  // were tried.
  std::size_t callsMade;
};

void PrintTo(const PaceCase& c, std::ostream* os) {
  *os << c.name;
}

class PaceTest : public StartupTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(PaceTest, IsNoFault) {
  const PaceCase& c = GetParam();
  if (!c.driverHasThem) {
    // The fake's table is copied, its two pace functions set to null, and the copy installed, as a
    // driver without them looks.
    platform::DriverFunctions table = platform::Driver();
    table.FT_SetLatencyTimer = nullptr;
    table.FT_SetChars = nullptr;
    platform::SetDriver(table);
  }
  // In DriverWithoutThem this failure is set on a call that is never made, so it has no effect.
  driver.FailCall(c.refused, 1, platform::FT_IO_ERROR);
  driver.AddChunk("1,23\r");
  Lines lines;
  app.SetLoop([&] { lines = ServeUntilIdle(); });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunMain(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);

  const Lines calls = driver.CallTexts();
  EXPECT_EQ(Lines(calls.begin(), calls.begin() + static_cast<long>(c.callsMade)),
            Lines(kSettingCalls.begin(), kSettingCalls.begin() + static_cast<long>(c.callsMade)));
  // The call right after the set-up is the reader's first: a queue query or a wait for data.
  EXPECT_TRUE(calls[c.callsMade].starts_with("FT_GetQueueStatus") ||
              calls[c.callsMade].starts_with("WaitForReceive"))
      << calls[c.callsMade];
  // The reading is typed as sent, and the default after string ~ gives the newline.
  EXPECT_EQ(keyboard.TypedText(), "1,23\n");
  EXPECT_TRUE(app.ErrorBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaceTest,
    ::testing::Values(
        PaceCase{"DriverWithoutThem", false, DriverFunction::SetLatencyTimer, "", 5},
        PaceCase{"LatencyTimerRefused", true, DriverFunction::SetLatencyTimer,
                 "zym-usb: FT_SetLatencyTimer refused (status 4); the cable keeps the chip's "
                 "default pace\n",
                 7},
        PaceCase{"EventCharRefused", true, DriverFunction::SetChars,
                 "zym-usb: FT_SetChars refused (status 4); the cable keeps the chip's default "
                 "pace\n",
                 7}),
    [](const auto& info) { return std::string(info.param.name); });

// The cable a driver says it opened, for the tooltip.
platform::CableIdentity openedCable;
// Installed as the driver table's IdentifyCable; it reports openedCable whatever handle it gets.
void IdentifyOpenedCable(platform::FT_HANDLE, platform::CableIdentity* identity) {
  *identity = openedCable;
}

struct CableCase {
  const char* name;
  const char* serial;  // --serial; "" without it
  // How many cables like the opened one the driver reports; 0 when it cannot tell.
  platform::DWORD alike;
  const char* open;
  const char* hint;
};

void PrintTo(const CableCase& c, std::ostream* os) {
  *os << c.name;
}

class CableTest : public StartupTest, public ::testing::WithParamInterface<CableCase> {};

// --serial opens that cable by its serial number; the tooltip names the
// cable only while more than one like it is plugged in.
TEST_P(CableTest, TheSerialNumberOpensTheCableAndTheTooltipNamesItAmongSeveral) {
  const CableCase& c = GetParam();
  platform::DriverFunctions table = platform::Driver();
  table.IdentifyCable = IdentifyOpenedCable;
  platform::SetDriver(table);
  openedCable = {};
  // snprintf writes at most the array's size and ends the serial with a NUL.
  std::snprintf(openedCable.serial, sizeof openedCable.serial, "FT4XQ2B7");
  openedCable.alike = c.alike;
  // Set straight in ProgramOptions without loading settings; "" means no --serial.
  ZYMUSB::ProgramOptions.serial = c.serial;
  EXPECT_EQ(RunMain(), 0);
  EXPECT_EQ(driver.CallTexts().at(0), c.open);
  EXPECT_STREQ(app.Form1().Description().hint, c.hint);
}

// Trace: with alike 2 the tooltip adds the serial, but with a serial and alike 0 it does not. A
// serial opens the cable by that serial with second argument 1; otherwise it opens by "ZYM / USB"
// with 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, CableTest,
    ::testing::Values(CableCase{"TheOnlyOne", "", 1, "FT_OpenEx(\"ZYM / USB\", 2)", "ZYM-Messwert"},
                      CableCase{"OneOfTwo", "", 2, "FT_OpenEx(\"ZYM / USB\", 2)",
                                "ZYM-Messwert FT4XQ2B7"},
                      CableCase{"BySerialOneOfTwo", "FT4XQ2B7", 2, "FT_OpenEx(\"FT4XQ2B7\", 1)",
                                "ZYM-Messwert FT4XQ2B7"},
                      CableCase{"BySerialCountUnknown", "FT4XQ2B7", 0, "FT_OpenEx(\"FT4XQ2B7\", 1)",
                                "ZYM-Messwert"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, BytesQueuedBeforeThePurgeNeverReachTheReader) {
  // Queue puts bytes in the cable before start-up and AddChunk after it; only the chunk reaches
  // the reader, since the purge drops the rest.
  driver.Queue("9,99\r");
  driver.AddChunk("1,2345\r");
  Lines lines;
  app.SetLoop([&] { lines = ServeUntilIdle(); });
  EXPECT_EQ(RunMain(), 0);
  EXPECT_EQ(lines, Lines{"1,2345"});
  // The reading "1,2345" is shown in the panel and the title, and typed, with two decimals.
  EXPECT_EQ(app.Form1().Panel1().Caption(), "1,23 m/s");
  EXPECT_EQ(app.Title(), " 1,23 m/s");
  EXPECT_EQ(keyboard.TypedText(), "1,23\n");
}

TEST_F(StartupTest, ClosingTheWindowEndsAtOnceWhileTheReaderWaitsForAHandOff) {
  app.HoldWakes(false);
  driver.AddChunk("1,23\r");
  // The loop returns after one wake, which ends Main as a closed window would, with the hand-off
  // not yet served.
  app.SetLoop([&] { app.AwaitWakes(1); });  // closed before the hand-off is served
  {
    const fakes::Watchdog bound("Main to end while the reader waits for its hand-off");
    EXPECT_EQ(RunMain(), 0);
  }
  // The reader is still running when Main ends, so the end did not wait for it, and no reading was
  // shown or typed.
  EXPECT_FALSE(Reader().Finished());
  EXPECT_EQ(app.Form1().Panel1().Caption(), "USB o.k.");
  EXPECT_EQ(keyboard.TypedText(), "");
}

TEST_F(StartupTest, ClosingTheWindowEndsAtOnceWhileTheReaderIsInADriverCall) {
  // entered tells the loop the reader is inside Read; release lets the read return, either at the
  // end of the test or at the deadline.
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  driver.AddChunk("1,23\r");
  // Bounded: should the end wait for the reader, the read lets go after the
  // bound and the reader has ended by the time Main returns.
  driver.OnCall(DriverFunction::Read, 1, [&entered, released] {
    entered.set_value();
    released.wait_until(AwaitDeadline());
  });
  app.SetLoop([&] {
    // A promise's future can be taken only once, so this loop body must run a single time.
    if (entered.get_future().wait_until(AwaitDeadline()) != std::future_status::ready) {
      fakes::AwaitTimedOut("the reader's first read");
    }
  });
  EXPECT_EQ(RunMain(), 0);
  EXPECT_FALSE(Reader().Finished()) << "the end waited for the reader's read";
  // Lets the blocked read return so the reader does not hang on past the test.
  release.set_value();
}

struct ReaderFailure {
  const char* name;
  DriverFunction function;
  // Which call of function fails; 2 fails the second query, after a first one that succeeded.
  int nth;
  FT_STATUS status;
  const char* text;
};

void PrintTo(const ReaderFailure& c, std::ostream* os) {
  *os << c.name;
}

class ReaderFailureTest : public StartupTest,
                          public ::testing::WithParamInterface<ReaderFailure> {};

TEST_P(ReaderFailureTest, ShowsTheBoxFromTheReaderAndEndsWithExitCode1) {
  const ReaderFailure& c = GetParam();
  app.HoldWakes(false);  // the loop below serves whatever comes
  driver.AddChunk("1,23\r");
  driver.FailCall(c.function, c.nth, c.status);
  app.SetLoop([&] {
    // The window is up and the main thread in its loop when the reader fails.
    Await(
        "the reader's failure to end the process", [&] { return app.ExitCode().has_value(); },
        [&] { app.RunPendingSyncCalls(); });
  });
  ::testing::internal::CaptureStderr();
  RunMain();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Standard error starts with the box's text followed by " (", with the cause in parentheses
  // after it.
  EXPECT_EQ(err.substr(0, std::strlen(c.text) + 2), c.text + std::string(" (")) << err;

  EXPECT_EQ(app.ExitCode(), 1);
  const auto boxes = app.ErrorBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(FirstLine(boxes[0].text), c.text);
  // The box came from the reader thread, not the main thread.
  EXPECT_FALSE(boxes[0].onMainThread);
  // The box first, then the end; the reader made no call after the failing one.
  const Lines events = app.Events();
  const auto box = std::find(events.begin(), events.end(), "ShowErrorBox " + boxes[0].text);
  const auto end = std::find(events.begin(), events.end(), "EndProcess 1");
  ASSERT_NE(box, events.end());
  ASSERT_NE(end, events.end());
  EXPECT_LT(box, end);
  // Waits for the reader to end so its call list is final before the last call is checked.
  AwaitReaderEnd();
  EXPECT_EQ(driver.Calls().back().function, c.function);
  EXPECT_EQ(driver.Calls().back().status, c.status);
}

// The reader's box blocks until the process has ended, and the loop returns once the box is up, so
// the window closes while the box is open; the exit code is still 1.
TEST_F(StartupTest, ClosingTheWindowWhileTheReadersBoxIsOpenStillEndsWithExitCode1) {
  app.HoldWakes(false);
  driver.FailCall(DriverFunction::GetQueueStatus, 1, platform::FT_IO_ERROR);
  // The reader's box stays open until the main thread has ended the process.
  app.SetErrorBoxHook([&] { app.AwaitEnd(); });
  // The user closes the window once the box is up.
  app.SetLoop([&] { Await("the reader's box", [&] { return !app.ErrorBoxes().empty(); }); });
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunMain(), 1);
  ::testing::internal::GetCapturedStderr();
  AwaitReaderEnd();
}

// Failures at the first and second queue query and at the first read; status 4 gives the
// cable-pulled text.
INSTANTIATE_TEST_SUITE_P(
    Calls, ReaderFailureTest,
    ::testing::Values(ReaderFailure{"CablePulledAtTheQuery", DriverFunction::GetQueueStatus, 1, 4,
                                    " - IO Fehler - USB-Kabel entfernt? -"},
                      ReaderFailure{"SecondQuery", DriverFunction::GetQueueStatus, 2, 1,
                                    "FT_GetQueueStatus - Invalid Handle..."},
                      ReaderFailure{"CablePulledAtTheRead", DriverFunction::Read, 1, 4,
                                    " - IO Fehler - USB-Kabel entfernt? -"},
                      ReaderFailure{"Read", DriverFunction::Read, 1, 5,
                                    "FT_Read - Insufficient Resources..."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
