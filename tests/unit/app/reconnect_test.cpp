// --reconnect over the scripted driver: a cable pulled during a run and one
// missing at start are waited for, opened again and set up exactly as at
// start; closing the window while waiting ends at once; any other failure
// still ends the program.
#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/zymusb.h"
#include "app_fixture.h"
#include "tests/fakes/await.h"

using fakes::Await;
using fakes::DriverFunction;
using fakes::ProcessEnded;
using Lines = std::vector<std::string>;

namespace {

const Lines kSetUp = {"FT_SetBaudRate(4800)",         "FT_SetDataCharacteristics(8, 0, 0)",
                      "FT_SetFlowControl(0, 17, 19)", "FT_Purge(1)",
                      "FT_SetLatencyTimer(2)",        "FT_SetChars(13, 1, 0, 0)"};
const std::string kOpen = "FT_OpenEx(\"ZYM / USB\", 2)";

class ReconnectTest : public AppTest {
 protected:
  ReconnectTest() {
    ZYMUSB::ProgramOptions.reconnect = true;
    app.HoldWakes(false);  // the loops below serve whatever comes
  }

  int RunMain() {
    try {
      ZYMUSB::Main();
    } catch (const ProcessEnded& ended) {
      return ended.exitCode;
    }
    return -1;
  }

  // Serves the reader until the focused window has received text.
  void ServeUntilTyped(const std::string& text) {
    Await(
        "\"" + text + "\" to be typed", [&] { return keyboard.TypedText() == text; },
        [&] { app.RunPendingSyncCalls(); });
  }

  // The calls from the first one with this text on, up to the first query after them.
  Lines CallsFrom(const std::string& first, int skip = 0) const {
    Lines from;
    for (const std::string& text : driver.CallTexts()) {
      if (from.empty() && (text != first || skip-- > 0)) continue;
      if (text.starts_with("FT_GetQueueStatus") || text.starts_with("WaitForReceive")) break;
      from.push_back(text);
    }
    return from;
  }

  Lines Titles() const {
    Lines titles;
    for (const std::string& event : app.Events())
      if (event.starts_with("SetTitle ")) titles.push_back(event.substr(9));
    return titles;
  }
};

TEST_F(ReconnectTest, APulledCableIsWaitedForOpenedAgainAndSetUpAsAtStart) {
  driver.AddChunk("1,23\r1,2");  // the second line is cut off by the pull
  driver.AddChunk("3,45\r");     // arrives after the new purge
  // The first query finds the bytes, the second asks again before the read,
  // the third finds the cable gone; two opens fail, as a cable does that is
  // still on its way back.
  driver.FailCall(DriverFunction::GetQueueStatus, 3, platform::FT_IO_ERROR);
  driver.FailCall(DriverFunction::OpenEx, 2, platform::FT_DEVICE_NOT_FOUND);
  driver.FailCall(DriverFunction::OpenEx, 3, platform::FT_IO_ERROR);
  app.SetLoop([&] { ServeUntilTyped("1,23\n3,45\n"); });
  driver.SetLastFailureDetail("/dev/ttyUSB0: Verbindung beim Lesen abgebrochen");

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunMain(), 0);
  // One line when it goes, with the driver's cause, one when it is back; the
  // failed opens in between say nothing.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "zym-usb: the cable is gone (/dev/ttyUSB0: Verbindung beim Lesen abgebrochen); "
            "waiting for it (--reconnect)\n"
            "zym-usb: the cable is back; reading again\n");

  EXPECT_EQ(CallsFrom("FT_Close()"), (Lines{"FT_Close()", kOpen, kOpen, kOpen, kSetUp[0], kSetUp[1],
                                            kSetUp[2], kSetUp[3], kSetUp[4], kSetUp[5]}));
  EXPECT_EQ(app.Form1().Panel1().Captions(),
            (Lines{"ZYM --> USB", "USB o.k.", "1,23 m/s", "Kabel fehlt", "USB o.k.", "3,45 m/s"}));
  EXPECT_EQ(Titles(),
            (Lines{"ZYM --> USB", " 1,23 m/s", " Kabel fehlt", "ZYM --> USB", " 3,45 m/s"}));
  EXPECT_TRUE(app.ErrorBoxes().empty());
  EXPECT_EQ(D2XXUnit::DeviceHandle, driver.kHandle);
}

struct PullPoint {
  const char* name;
  DriverFunction function;
  int nth;
};

void PrintTo(const PullPoint& c, std::ostream* os) {
  *os << c.name;
}

class PullPointTest : public ReconnectTest, public ::testing::WithParamInterface<PullPoint> {};

// Wherever the pull is seen, the bytes the cable held are gone with it, no
// read is asked for 0 bytes, and what comes after the return arrives.
TEST_P(PullPointTest, DropsWhatTheCableHeldAndGoesOn) {
  // In the receive queue when the reader first asks: after the start-up's purge.
  driver.OnCall(DriverFunction::GetQueueStatus, 1, [&] { driver.Queue("9,99\r"); });
  driver.AddChunk("3,45\r");
  driver.FailCall(GetParam().function, GetParam().nth, platform::FT_IO_ERROR);
  app.SetLoop([&] { ServeUntilTyped("3,45\n"); });
  EXPECT_EQ(RunMain(), 0);
  EXPECT_EQ(CallsFrom("FT_Close()"), (Lines{"FT_Close()", kOpen, kSetUp[0], kSetUp[1], kSetUp[2],
                                            kSetUp[3], kSetUp[4], kSetUp[5]}));
  for (const auto& call : driver.Calls()) {
    if (call.function == DriverFunction::Read) {
      EXPECT_NE(call.args[0], 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, PullPointTest,
    ::testing::Values(PullPoint{"FirstQuery", DriverFunction::GetQueueStatus, 1},
                      PullPoint{"QueryBeforeTheRead", DriverFunction::GetQueueStatus, 2},
                      PullPoint{"Read", DriverFunction::Read, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReconnectTest, WithoutTheCableAtStartTheWindowShowsItAndWaits) {
  driver.FailCall(DriverFunction::OpenEx, 1, platform::FT_DEVICE_NOT_FOUND);
  driver.FailCall(DriverFunction::OpenEx, 2, platform::FT_DEVICE_NOT_FOUND);
  driver.AddChunk("1,23\r");
  std::string captionInLoop;
  app.SetLoop([&] {
    captionInLoop = app.Form1().Panel1().Caption();
    ServeUntilTyped("1,23\n");
  });

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunMain(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "zym-usb: no cable at start; waiting for it (--reconnect)\n"
            "zym-usb: the cable is back; reading again\n");

  EXPECT_EQ(captionInLoop, "Kabel fehlt");
  EXPECT_EQ(CallsFrom(kOpen), (Lines{kOpen, kOpen, kOpen, kSetUp[0], kSetUp[1], kSetUp[2],
                                     kSetUp[3], kSetUp[4], kSetUp[5]}));
  EXPECT_EQ(driver.CountOf(DriverFunction::Close), 0);  // nothing was open
  EXPECT_EQ(Titles(), (Lines{"ZYM --> USB", " Kabel fehlt", "ZYM --> USB", " 1,23 m/s"}));
  EXPECT_TRUE(app.ErrorBoxes().empty());
}

TEST_F(ReconnectTest, ACableLostDuringTheSetUpIsWaitedForAgain) {
  driver.FailCall(DriverFunction::SetFlowControl, 1, platform::FT_IO_ERROR);
  driver.AddChunk("1,23\r");
  app.SetLoop([&] { ServeUntilTyped("1,23\n"); });
  EXPECT_EQ(RunMain(), 0);
  EXPECT_EQ(CallsFrom(kOpen),
            (Lines{kOpen, kSetUp[0], kSetUp[1], kSetUp[2], "FT_Close()", kOpen, kSetUp[0],
                   kSetUp[1], kSetUp[2], kSetUp[3], kSetUp[4], kSetUp[5]}));
}

TEST_F(ReconnectTest, ClosingTheWindowWhileWaitingEndsAtOnceWithExitCode0) {
  driver.FailCallsFrom(DriverFunction::OpenEx, 1, platform::FT_DEVICE_NOT_FOUND);
  app.SetLoop([&] { driver.AwaitCalls(DriverFunction::OpenEx, 3); });
  {
    const fakes::Watchdog bound("Main to end while the reader waits for the cable");
    EXPECT_EQ(RunMain(), 0);
  }
  EXPECT_EQ(app.Form1().Panel1().Caption(), "Kabel fehlt");
  EXPECT_TRUE(app.ErrorBoxes().empty());
}

struct OtherFailure {
  const char* name;
  DriverFunction function;
  int nth;
  platform::FT_STATUS status;
  const char* text;
};

void PrintTo(const OtherFailure& c, std::ostream* os) {
  *os << c.name;
}

class ReconnectFailureTest : public ReconnectTest,
                             public ::testing::WithParamInterface<OtherFailure> {};

TEST_P(ReconnectFailureTest, EveryOtherFailureKeepsItsBoxAndExitCode1) {
  const OtherFailure& c = GetParam();
  driver.FailCall(DriverFunction::GetQueueStatus, 1, platform::FT_IO_ERROR);  // pulled at once
  driver.FailCall(c.function, c.nth, c.status);
  app.SetLoop([&] {
    Await(
        "the failure to end the process", [&] { return app.ExitCode().has_value(); },
        [&] { app.RunPendingSyncCalls(); });
  });
  ::testing::internal::CaptureStderr();
  RunMain();
  // The pull's line, then the failure's.
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.substr(0, 48), "zym-usb: the cable is gone; waiting for it (--re") << err;
  EXPECT_NE(err.find("\n" + std::string(c.text) + " ("), std::string::npos) << err;
  EXPECT_EQ(app.ExitCode(), 1);
  ASSERT_EQ(app.ErrorBoxes().size(), 1u);
  EXPECT_EQ(FirstLine(app.ErrorBoxes()[0].text), c.text);
  AwaitReaderEnd();
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReconnectFailureTest,
    ::testing::Values(
        OtherFailure{"OpenNotOpened", DriverFunction::OpenEx, 2, platform::FT_DEVICE_NOT_OPENED,
                     "ZYM --> USB Kabel nicht angeschlossen - Device Not Opened..."},
        OtherFailure{"BaudRate", DriverFunction::SetBaudRate, 2, platform::FT_INVALID_PARAMETER,
                     "FT_SetBaudRate - Invalid Parameter ..."},
        OtherFailure{"QueryInvalidHandle", DriverFunction::GetQueueStatus, 2,
                     platform::FT_INVALID_HANDLE, "FT_GetQueueStatus - Invalid Handle..."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
