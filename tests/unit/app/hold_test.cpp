// The hold: readings that may not be typed now wait in order and are typed,
// one a turn of the message loop, once every cause is gone.
#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/reading_hold.h"
#include "app/reading_log.h"
#include "app_fixture.h"
#include "platform/reading_lock.h"
#include "tests/fakes/fake_log_file.h"

namespace {

using platform::HoldCause;

// A window without a reader thread. Lines are handed straight to HandleLine on the test's thread,
// as the message loop would hand them.
class HoldTest : public AppTest {
 protected:
  HoldTest() {
    CreateWindowOnly();
    ZYMUSB::ShowTitle("ZYM --> USB");
    // This is set up before any step, so each SetHoldCause call in the tests reaches the hold and
    // the title.
    ZYMUSB::WatchHoldCauses();
    // A fixed local time with an offset of 60 minutes gives every expected log line the same time
    // field.
    log.now = {2026, 12, 17, 14, 3, 27, 512, 60};
  }
  // What a case left posted runs now, not in the next case.
  ~HoldTest() override {
    // The causes are cleared first, so readings still held are released and typed by this RunLoop
    // and not by the next test.
    platform::ResetHoldCauses();
    RunLoop();
  }

  void Hand(const std::string& line) {
    ZYMUSB::LineBuffer.Clear();
    ZYMUSB::LineBuffer.Append(line);
    ZYMUSB::TUSBThread::HandleLine();
  }

  // Turns of the message loop until one posts nothing more; how many there were.
  int RunLoop() {
    // Each turn runs the pending synchronous calls. A turn that posts no new own wake ends the
    // loop. With 10000 readings released, each turn types one and posts the next, so the result is
    // 10000. With nothing pending, the result is 1.
    for (int turns = 1;; ++turns) {
      const int posted = app.OwnWakes();
      app.RunPendingSyncCalls();
      if (app.OwnWakes() == posted) return turns;
    }
  }

  fakes::FakeLogFile log;
};

// A step: a reading arrives ("1,11"), a cause starts ("+locked") or ends
// ("-own"), the loop runs until idle ("run"), or what the target has
// received so far is checked ("=1,11\n").
struct CauseCase {
  const char* name;
  // The steps run in order. The kind of each step is told by its first character or by the word
  // "run".
  std::vector<std::string> steps;
};

void PrintTo(const CauseCase& c, std::ostream* os) {
  *os << c.name;
}

// Any name other than "locked" or "own" maps to ElevatedWindow, which is how the "elevated" steps
// are read.
HoldCause CauseNamed(const std::string& name) {
  if (name == "locked") return HoldCause::SessionLocked;
  if (name == "own") return HoldCause::OwnWindow;
  return HoldCause::ElevatedWindow;
}

class HoldCauseTest : public HoldTest, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(HoldCauseTest, NothingIsTypedWhileACauseIsPresentAndEverythingInOrderAfter) {
  for (const std::string& step : GetParam().steps) {
    SCOPED_TRACE(step);
    if (step[0] == '+' || step[0] == '-') {
      platform::SetHoldCause(CauseNamed(step.substr(1)), step[0] == '+');
    } else if (step == "run") {
      RunLoop();
    } else if (step[0] == '=') {
      // A bare "=" checks that nothing has been typed yet.
      EXPECT_EQ(keyboard.TypedText(), step.substr(1));
    } else {
      Hand(step);
    }
  }
  // Every case ends with all three readings typed, none waiting, and the title showing the last
  // value.
  EXPECT_EQ(ZYMUSB::HeldReadings(), 0u);
  EXPECT_EQ(app.Title(), " 3,33 m/s");
  EXPECT_TRUE(keyboard.KeysHeldDown().empty());
}

// "ReportedTwiceEndedOnce" shows that a cause is a flag and not a count: one end clears two
// starts. "AnEndWithoutAStartChangesNothing" shows that an end with no start neither holds nor
// releases anything.
INSTANTIATE_TEST_SUITE_P(
    Causes, HoldCauseTest,
    ::testing::Values(
        CauseCase{"NoCauseTypesAtOnce",
                  {"1,11", "=1,11\n", "2,22", "3,33", "=1,11\n2,22\n3,33\n", "run"}},
        CauseCase{"LockedThenUnlocked",
                  {"1,11", "+locked", "2,22", "3,33", "run", "=1,11\n", "-locked", "run",
                   "=1,11\n2,22\n3,33\n"}},
        CauseCase{"OwnWindowThenAnother",
                  {"+own", "1,11", "2,22", "run", "=", "-own", "3,33", "=", "run",
                   "=1,11\n2,22\n3,33\n"}},
        CauseCase{"TwoCausesEndingInTheOrderTheyStarted",
                  {"+locked", "1,11", "+own", "2,22", "-locked", "run", "=", "3,33", "-own", "run",
                   "=1,11\n2,22\n3,33\n"}},
        CauseCase{"TwoCausesEndingTheOtherWayRound",
                  {"+locked", "1,11", "+own", "2,22", "-own", "run", "=", "-locked", "3,33", "run",
                   "=1,11\n2,22\n3,33\n"}},
        CauseCase{"AllThreeOverlapping",
                  {"+elevated", "1,11", "+locked", "-elevated", "2,22", "+own", "run", "=",
                   "-locked", "run", "=", "3,33", "-own", "run", "=1,11\n2,22\n3,33\n"}},
        CauseCase{"ReportedTwiceEndedOnce",
                  {"+locked", "+locked", "1,11", "2,22", "3,33", "-locked", "run",
                   "=1,11\n2,22\n3,33\n"}},
        CauseCase{"AnEndWithoutAStartChangesNothing",
                  {"-locked", "-own", "1,11", "=1,11\n", "2,22", "3,33", "=1,11\n2,22\n3,33\n"}},
        CauseCase{"ACauseThatComesAndGoesWhileNothingWaits",
                  {"+own", "-own", "1,11", "+locked", "-locked", "2,22", "3,33",
                   "=1,11\n2,22\n3,33\n"}}));

TEST_F(HoldTest, TheTitleSaysHowManyWaitAndWhyAndThePanelShowsEachValue) {
  platform::SetHoldCause(HoldCause::SessionLocked, true);
  EXPECT_EQ(app.Title(), "ZYM --> USB");  // nothing waits yet
  Hand("1,23");
  // The count takes the German singular for 1 and the plural otherwise. The active causes follow
  // after " - ", joined by ", ".
  EXPECT_EQ(app.Title(), " 1 Wert wartet - Bildschirm gesperrt");
  Hand("4,56");
  EXPECT_EQ(app.Title(), " 2 Werte warten - Bildschirm gesperrt");
  EXPECT_EQ(app.Form1().Panel1().Caption(), "4,56 m/s");
  ::testing::internal::CaptureStderr();
  platform::SetHoldCause(HoldCause::OwnWindow, true);
  EXPECT_EQ(app.Title(), " 2 Werte warten - Bildschirm gesperrt, ZYM-Fenster aktiv");
  platform::SetHoldCause(HoldCause::SessionLocked, false);
  EXPECT_EQ(app.Title(), " 2 Werte warten - ZYM-Fenster aktiv");
  platform::SetHoldCause(HoldCause::OwnWindow, false);
  // A terminal user is told each change while readings wait.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "zym-usb: readings wait: the screen is locked; zym-usb's own window has the focus\n"
            "zym-usb: readings wait: zym-usb's own window has the focus\n"
            "zym-usb: readings are typed again (2 waiting)\n");
  // Being typed: the number alone, counting down, then the latest value.
  EXPECT_EQ(app.Title(), " 2 Werte warten");
  // Released readings are typed one per turn, and the title counts down before it shows the latest
  // value.
  app.RunPendingSyncCalls();
  EXPECT_EQ(app.Title(), " 1 Wert wartet");
  app.RunPendingSyncCalls();
  EXPECT_EQ(app.Title(), " 4,56 m/s");
  EXPECT_EQ(keyboard.TypedText(), "1,23\n4,56\n");
}

// A locked screen is reported on start even when nothing waits, and so is its end, with "(0
// waiting)". The own window is reported only once a reading waits for it. Its first start and end,
// with nothing waiting, print nothing.
TEST_F(HoldTest, StandardErrorTellsTheLockAtOnceAndTheOwnWindowOnlyOnceAReadingWaits) {
  ::testing::internal::CaptureStderr();
  platform::SetHoldCause(HoldCause::OwnWindow, true);  // the user clicked zym-usb's window
  platform::SetHoldCause(HoldCause::OwnWindow, false);
  platform::SetHoldCause(HoldCause::SessionLocked, true);
  platform::SetHoldCause(HoldCause::SessionLocked, false);
  platform::SetHoldCause(HoldCause::OwnWindow, true);
  Hand("1,23");
  platform::SetHoldCause(HoldCause::OwnWindow, false);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "zym-usb: readings wait: the screen is locked\n"
            "zym-usb: readings are typed again (0 waiting)\n"
            "zym-usb: readings wait: zym-usb's own window has the focus\n"
            "zym-usb: readings are typed again (1 waiting)\n");
}

struct TitleCase {
  std::size_t waiting;
  unsigned causes;
  const char* title;
};

TEST(HoldTitleTest, NamesTheNumberAndEveryCause) {
  using platform::HoldCauseBit;
  // Each cause gets its own bit, so causes combine into the mask that HoldTitle takes. A mask of 0
  // gives the count alone.
  const unsigned locked = HoldCauseBit(HoldCause::SessionLocked);
  const unsigned own = HoldCauseBit(HoldCause::OwnWindow);
  const unsigned elevated = HoldCauseBit(HoldCause::ElevatedWindow);
  const TitleCase cases[] = {
      {1, locked, " 1 Wert wartet - Bildschirm gesperrt"},
      {2, own, " 2 Werte warten - ZYM-Fenster aktiv"},
      {10000, elevated, " 10000 Werte warten - Administrator-Programm"},
      {3, locked | own | elevated,
       " 3 Werte warten - Bildschirm gesperrt, ZYM-Fenster aktiv, Administrator-Programm"},
      {5, 0, " 5 Werte warten"},
  };
  for (const TitleCase& c : cases) EXPECT_EQ(ZYMUSB::HoldTitle(c.waiting, c.causes), c.title);
}

TEST_F(HoldTest, ACauseBackWhileHeldReadingsAreTypedStopsTheRestAtOnce) {
  platform::SetHoldCause(HoldCause::SessionLocked, true);
  for (const char* line : {"1,11", "2,22", "3,33", "4,44"}) Hand(line);
  platform::SetHoldCause(HoldCause::SessionLocked, false);
  app.RunPendingSyncCalls();
  // One turn after the release has typed only the first reading.
  EXPECT_EQ(keyboard.TypedText(), "1,11\n");
  // A cause that starts while the rest drain stops them at once. RunLoop types nothing more, and
  // three readings wait.
  platform::SetHoldCause(HoldCause::OwnWindow, true);
  RunLoop();
  EXPECT_EQ(keyboard.TypedText(), "1,11\n");
  EXPECT_EQ(app.Title(), " 3 Werte warten - ZYM-Fenster aktiv");
  platform::SetHoldCause(HoldCause::OwnWindow, false);
  RunLoop();
  EXPECT_EQ(keyboard.TypedText(), "1,11\n2,22\n3,33\n4,44\n");
}

TEST_F(HoldTest, AReadingArrivingWhileHeldOnesAreTypedGoesBehindThem) {
  platform::SetHoldCause(HoldCause::SessionLocked, true);
  Hand("1,11");
  Hand("2,22");
  platform::SetHoldCause(HoldCause::SessionLocked, false);
  // This first turn types 1,11 and leaves 2,22 held. The new reading then goes behind it and is
  // not typed at once.
  app.RunPendingSyncCalls();
  Hand("3,33");
  EXPECT_EQ(keyboard.TypedText(), "1,11\n");
  EXPECT_EQ(app.Title(), " 2 Werte warten");
  RunLoop();
  EXPECT_EQ(keyboard.TypedText(), "1,11\n2,22\n3,33\n");
}

TEST_F(HoldTest, EachReadingIsLoggedWhenItArrivesAndTypedWithItsKeysWhenReleased) {
  ZYMUSB::ProgramOptions.after = "{TAB}";
  ZYMUSB::ProgramOptions.decimalPoint = true;
  ZYMUSB::OpenReadingLog("/media/stick/zym.csv");
  platform::SetHoldCause(HoldCause::SessionLocked, true);
  Hand("1,23");
  Hand("4,56");
  // Each reading is logged when it arrives, even while held, and not again when it is typed.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"2026-12-17T14:03:27.512+01:00;1,23",
                                                 "2026-12-17T14:03:27.512+01:00;4,56"}));
  EXPECT_TRUE(keyboard.Events().empty());
  platform::SetHoldCause(HoldCause::SessionLocked, false);
  RunLoop();
  // The decimal point and the {TAB} from the options are applied when each held reading is typed.
  EXPECT_EQ(keyboard.TypedText(), "1.23\t4.56\t");
  EXPECT_EQ(log.lines.size(), 2u);
}

// Records what the target had received at each take and each release.
class RecordingLock : public platform::ReadingLock {
 public:
  explicit RecordingLock(const fakes::RecordingKeyboard& keyboard) : keyboard_(keyboard) {
    // It is registered for the test's lifetime, and the destructor unregisters it.
    platform::SetTypingLock(this);
  }
  ~RecordingLock() override { platform::SetTypingLock(nullptr); }
  void Acquire() override { steps.push_back("take at \"" + keyboard_.TypedText() + "\""); }
  void Release() override { steps.push_back("release at \"" + keyboard_.TypedText() + "\""); }
  std::vector<std::string> steps;

 private:
  const fakes::RecordingKeyboard& keyboard_;
};

// One reading's keys, with the keys before and after it, go as one block
// under the lock; a reading that waits for a cause does not hold it.
TEST_F(HoldTest, EachReadingsKeysGoUnderTheLockAndAWaitingOneHoldsItNot) {
  RecordingLock lock(keyboard);
  ZYMUSB::ProgramOptions.before = "{HOME}";
  ZYMUSB::ProgramOptions.after = "{TAB}";
  Hand("1,23");
  platform::SetHoldCause(HoldCause::SessionLocked, true);
  Hand("4,56");
  RunLoop();
  EXPECT_EQ(lock.steps.size(), 2u);  // nothing taken for the waiting reading
  platform::SetHoldCause(HoldCause::SessionLocked, false);
  RunLoop();
  // Each take and release wraps one reading's whole key block, the {HOME} before it and the {TAB}
  // after it included.
  EXPECT_EQ(lock.steps,
            (std::vector<std::string>{"take at \"\"", "release at \"<vk 0x24>1,23\t\"",
                                      "take at \"<vk 0x24>1,23\t\"",
                                      "release at \"<vk 0x24>1,23\t<vk 0x24>4,56\t\""}));
}

TEST_F(HoldTest, PastTheBoundAReadingIsNotTypedSaysSoAndStaysInTheLog) {
  ZYMUSB::OpenReadingLog("/media/stick/zym.csv");
  platform::SetHoldCause(HoldCause::SessionLocked, true);
  std::string expected;
  for (std::size_t i = 0; i < ZYMUSB::HoldCapacity; ++i) {
    // Each value is one digit, a comma and a number. For example, i = 123 gives "3,12", a valid
    // reading. The loop fills the hold exactly to HoldCapacity.
    const std::string value = std::to_string(i % 10) + "," + std::to_string(i / 10 % 100);
    Hand(value);
    expected += value + "\n";
  }
  EXPECT_EQ(app.Title(), " 10000 Werte warten - Bildschirm gesperrt");
  ::testing::internal::CaptureStderr();
  // One reading past the bound is logged but not held. The line on stderr names it and the log
  // file.
  Hand("9,99");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "zym-usb: 10000 readings wait already: the reading 9,99 is not typed (it is in the "
            "log /media/stick/zym.csv)\n");
  EXPECT_EQ(log.lines.size(), ZYMUSB::HoldCapacity + 1);
  EXPECT_EQ(log.lines.back(), "2026-12-17T14:03:27.512+01:00;9,99");
  EXPECT_EQ(ZYMUSB::HeldReadings(), ZYMUSB::HoldCapacity);

  platform::SetHoldCause(HoldCause::SessionLocked, false);
  // The count of turns equals the count of held readings, because each turn types one reading.
  EXPECT_EQ(RunLoop(), static_cast<int>(ZYMUSB::HoldCapacity));  // one a turn
  EXPECT_EQ(keyboard.TypedText(), expected);
  EXPECT_EQ(app.Title(), " 9,99 m/s");
  // Once the hold is empty, a new reading is typed at once.
  Hand("1,00");  // room again
  EXPECT_EQ(keyboard.TypedText(), expected + "1,00\n");
}

TEST_F(HoldTest, WithoutALogTheReadingPastTheBoundIsStillNamed) {
  platform::SetHoldCause(HoldCause::OwnWindow, true);
  // With no log open, the stderr line leaves out the log clause but still names the reading.
  for (std::size_t i = 0; i < ZYMUSB::HoldCapacity; ++i) Hand("1,23");
  ::testing::internal::CaptureStderr();
  Hand("4,56");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "zym-usb: 10000 readings wait already: the reading 4,56 is not typed\n");
}

// The platform's look at the target just before typing (the Windows
// integrity check) holds a reading as an event-reported cause does.
TEST_F(HoldTest, TheCheckBeforeTypingHoldsAReadingUntilItsCauseEnds) {
  bool elevated = false;
  // The check runs each time a reading is about to be typed, and it sets or clears ElevatedWindow
  // from the local flag.
  app.SetTypingTargetCheck([&] { platform::SetHoldCause(HoldCause::ElevatedWindow, elevated); });
  Hand("1,11");
  EXPECT_EQ(keyboard.TypedText(), "1,11\n");
  elevated = true;
  Hand("2,22");
  Hand("3,33");
  EXPECT_EQ(keyboard.TypedText(), "1,11\n");
  EXPECT_EQ(app.Title(), " 2 Werte warten - Administrator-Programm");
  elevated = false;
  // Clearing the flag alone releases nothing. The check runs only when a reading is about to be
  // typed, so the held readings need a report that the cause has ended.
  platform::SetHoldCause(HoldCause::ElevatedWindow, false);  // the focus moved on
  RunLoop();
  EXPECT_EQ(keyboard.TypedText(), "1,11\n2,22\n3,33\n");
}

TEST_F(HoldTest, AnOrdinaryTargetGetsEveryReadingAtOnceWithOneCheckEach) {
  for (const char* line : {"1,11", "2,22", "3,33"}) Hand(line);
  EXPECT_EQ(keyboard.TypedText(), "1,11\n2,22\n3,33\n");
  // There is one check per reading. Nothing was held, so no own wake was posted.
  EXPECT_EQ(app.TypingTargetChecks(), 3);
  EXPECT_EQ(app.OwnWakes(), 0);  // nothing was held, nothing posted
}

}  // namespace

namespace {

// The pause: shown, logged and counted, never typed, not even afterwards.
TEST_F(HoldTest, WhilePausedReadingsAreShownLoggedAndCountedButNeverTyped) {
  ZYMUSB::OpenReadingLog("/media/stick/zym.csv");
  Hand("1,11");
  ::testing::internal::CaptureStderr();
  // While paused, readings are still shown on the panel and logged, and each counts in the title.
  ZYMUSB::SetPaused(true);
  EXPECT_EQ(app.Title(), " angehalten");
  Hand("2,22");
  EXPECT_EQ(app.Title(), " angehalten - 1 Wert nicht getippt");
  Hand("3,33");
  Hand("4,44");
  EXPECT_EQ(app.Title(), " angehalten - 3 Werte nicht getippt");
  EXPECT_EQ(app.Form1().Panel1().Caption(), "4,44 m/s");
  EXPECT_EQ(log.lines.size(), 4u);
  // Setting the same state again changes nothing: no stderr line is written and the count is kept.
  ZYMUSB::SetPaused(true);  // no change, no line
  ZYMUSB::SetPaused(false);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "zym-usb: typing paused: readings are shown and logged, not typed\n"
            "zym-usb: typing goes on (3 readings were not typed while paused)\n");
  EXPECT_EQ(app.Title(), " 4,44 m/s");
  // After the pause, readings from the pause are not typed later. Only 1,11, typed before it, is
  // on record.
  RunLoop();
  EXPECT_EQ(keyboard.TypedText(), "1,11\n");
  Hand("5,55");
  EXPECT_EQ(keyboard.TypedText(), "1,11\n5,55\n");
  // A new pause counts from none.
  ZYMUSB::SetPaused(true);
  EXPECT_EQ(app.Title(), " angehalten");
}

TEST_F(HoldTest, ReadingsHeldBeforeThePauseWaitThroughItAndAreTypedAfter) {
  platform::SetHoldCause(HoldCause::SessionLocked, true);
  Hand("1,11");
  Hand("2,22");
  ZYMUSB::SetPaused(true);
  platform::SetHoldCause(HoldCause::SessionLocked, false);
  RunLoop();
  Hand("3,33");
  // The paused title counts the readings not typed first and the held readings after them, joined
  // by ", ".
  EXPECT_EQ(app.Title(), " angehalten - 1 Wert nicht getippt, 2 Werte warten");
  EXPECT_TRUE(keyboard.TypedText().empty());
  ZYMUSB::SetPaused(false);
  RunLoop();
  EXPECT_EQ(keyboard.TypedText(), "1,11\n2,22\n");
  EXPECT_EQ(app.Title(), " 3,33 m/s");
}

// The first argument is the number of readings not typed, and the second is the number waiting.
// Each uses the German singular for 1.
TEST(PauseTitleTest, CountsWhatWasNotTypedAndWhatWaits) {
  EXPECT_EQ(ZYMUSB::PauseTitle(0, 0), " angehalten");
  EXPECT_EQ(ZYMUSB::PauseTitle(1, 0), " angehalten - 1 Wert nicht getippt");
  EXPECT_EQ(ZYMUSB::PauseTitle(12, 0), " angehalten - 12 Werte nicht getippt");
  EXPECT_EQ(ZYMUSB::PauseTitle(0, 1), " angehalten - 1 Wert wartet");
}

}  // namespace

namespace {

// A pulled cable and its return change the title beneath the pause, never
// the pause itself.
TEST_F(HoldTest, ThePauseOutlastsACableThatGoesAndComesBack) {
  ZYMUSB::SetPaused(true);
  // A title shown during the pause does not replace the pause title.
  ZYMUSB::ShowTitle(ZYMUSB::CableMissingTitle);
  EXPECT_EQ(app.Title(), " angehalten");
  ZYMUSB::ShowTitle(ZYMUSB::ApplicationTitle);
  Hand("1,23");
  EXPECT_TRUE(ZYMUSB::Paused());
  EXPECT_EQ(app.Title(), " angehalten - 1 Wert nicht getippt");
  EXPECT_TRUE(keyboard.TypedText().empty());
  ::testing::internal::CaptureStderr();
  ZYMUSB::SetPaused(false);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(app.Title(), " 1,23 m/s");
}

}  // namespace
