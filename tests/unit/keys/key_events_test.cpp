// The keyboard primitives: the exact events they send, the Num Lock toggle,
// the message pump and the error box.
#include <array>
#include <functional>
#include <string>
#include <thread>

#include "keys/key_events.h"
#include "keys_fixture.h"

namespace keys_test {
namespace {

using namespace platform;
using fakes::KeyboardFunction;
using fakes::RecordingKeyboard;
using SendKey32::PressKey;
using SendKey32::PressKeyScan;
using SendKey32::ReleaseKey;

// Test name of the case.
struct PrimitiveCase {
  const char* name;
  // The primitive call under test.
  std::function<void()> call;
  // The exact keybd_event steps it must send, built with the fixture's helpers.
  Steps steps;
};

void PrintTo(const PrimitiveCase& c, std::ostream* os) {
  *os << c.name;
}

class PrimitiveTest : public KeysTest, public ::testing::WithParamInterface<PrimitiveCase> {};

// Every case passes wait false, so PeekMessageA must never be called.
TEST_P(PrimitiveTest, SendsExactlyTheseEventsAndPumpsNothingWithoutWait) {
  GetParam().call();
  EXPECT_EQ(Recorded(), GetParam().steps);
  EXPECT_EQ(keyboard.CountOf(KeyboardFunction::PeekMessageA), 0);
}

// keybd_event flags: 0 is down, 2 is up, and 1 and 3 are the same for an extended key. In a key
// scan, the high byte's bits 1, 2 and 4 press Shift, Control and Alt, in that order, around all
// repetitions. They are released in the same order, and other bits such as 0x08 are ignored.
INSTANTIATE_TEST_SUITE_P(
    Events, PrimitiveTest,
    ::testing::Values(
        PrimitiveCase{"EnterDownAndUp",
                      [] { PressKey(VK_RETURN, 1, true, false); },
                      {Event(0x0D, 0x1C, 0), Event(0x0D, 0x1C, 2)}},
        PrimitiveCase{"LeftTwiceExtended",
                      [] { PressKey(VK_LEFT, 2, true, false); },
                      {Event(0x25, 0x4B, 1), Event(0x25, 0x4B, 3), Event(0x25, 0x4B, 1),
                       Event(0x25, 0x4B, 3)}},
        PrimitiveCase{
            "ShiftLeftDown", [] { PressKey(VK_SHIFT, 1, false, false); }, {Event(0x10, 0x2A, 0)}},
        PrimitiveCase{"WithoutReleaseTheDownsFollowEachOther",
                      [] { PressKey('A', 3, false, false); }, Down('A') + Down('A') + Down('A')},
        PrimitiveCase{"KeyWithoutScanCodeSendsZero",
                      [] { PressKey(VK_PRINT, 1, true, false); },
                      {Event(0x2A, 0, 0), Event(0x2A, 0, 2)}},
        PrimitiveCase{
            "ReleaseControl", [] { ReleaseKey(VK_CONTROL, false); }, {Event(0x11, 0x1D, 2)}},
        PrimitiveCase{
            "ReleaseDeleteExtended", [] { ReleaseKey(VK_DELETE, false); }, {Event(0x2E, 0x53, 3)}},
        PrimitiveCase{"ReleaseNumLockIsAnEvent",
                      [] { ReleaseKey(VK_NUMLOCK, false); },
                      {Event(0x90, 0x45, 2)}},
        PrimitiveCase{"ScanShiftA", [] { PressKeyScan(0x0141, 1, true, false); },
                      Shifted(Tap('A'))},
        PrimitiveCase{"ScanAllModifiersReleasedInTheSameOrder",
                      [] { PressKeyScan(0x0731, 1, true, false); },
                      Down(VK_SHIFT) + Down(VK_CONTROL) + Down(VK_MENU) + Tap('1') + Up(VK_SHIFT) +
                          Up(VK_CONTROL) + Up(VK_MENU)},
        PrimitiveCase{"ScanModifiersOnceAroundAllRepetitions",
                      [] { PressKeyScan(0x0241, 3, true, false); },
                      Down(VK_CONTROL) + Tap('A', 3) + Up(VK_CONTROL)},
        PrimitiveCase{
            "ScanCountZeroSendsNothing", [] { PressKeyScan(0x0041, 0, true, false); }, {}},
        PrimitiveCase{"ScanCountZeroStillPressesTheModifiers",
                      [] { PressKeyScan(0x0141, 0, true, false); }, Shifted({})},
        PrimitiveCase{"ScanOtherHighBitsIgnored", [] { PressKeyScan(0x0841, 1, true, false); },
                      Tap('A')},
        PrimitiveCase{"ScanExtendedKeyWithShift", [] { PressKeyScan(0x0124, 1, true, false); },
                      Shifted(ExtendedTap(VK_HOME))}),
    [](const auto& info) { return std::string(info.param.name); });

// MapVirtualKeyA is asked once per press, so two presses, one with count 2 and one with count 0,
// make exactly two calls.
TEST_F(KeysTest, ScanCodeIsAskedOncePerPressWhateverTheCount) {
  PressKey(VK_LEFT, 2, true, false);
  PressKey('A', 0, true, false);
  EXPECT_EQ(keyboard.CountOf(KeyboardFunction::MapVirtualKeyA), 2);
  EXPECT_EQ(keyboard.Calls().front().Text(), "MapVirtualKeyA(0x25, 0) -> 0x4B");
}

// Num Lock is skipped because it changes the key state table instead of sending events; every
// other key sends nothing with count 0, whatever release and wait are.
TEST_F(KeysTest, CountZeroSendsNoEventForAnyKeyButNumLock) {
  for (int vk = 0; vk < 256; ++vk) {
    if (vk == VK_NUMLOCK) continue;
    PressKey(static_cast<BYTE>(vk), 0, true, true);
    PressKey(static_cast<BYTE>(vk), 0, false, false);
  }
  EXPECT_TRUE(keyboard.Events().empty());
  EXPECT_EQ(keyboard.CountOf(KeyboardFunction::PeekMessageA), 0);
}

// Only 33 to 40 (Page Up through the arrow keys), 45 (Insert) and 46 (Delete) are extended.
TEST_F(KeysTest, ExtendedKeysAreExactlyTheNavigationBlock) {
  std::string members;
  for (int vk = 0; vk < 256; ++vk) {
    if (SendKey32::ExtendedKeys.Contains(static_cast<BYTE>(vk))) {
      members += std::to_string(vk) + " ";
    }
  }
  EXPECT_EQ(members, "33 34 35 36 37 38 39 40 45 46 ");
}

// --- Num Lock

struct NumLockCase {
  // Test name of the case.
  const char* name;
  SHORT keyState;   // what GetKeyState(VK_NUMLOCK) says
  BYTE tableEntry;  // entry 0x90 of the table GetKeyboardState gives
  BYTE written;     // entry 0x90 of the table written back
};

void PrintTo(const NumLockCase& c, std::ostream* os) {
  *os << c.name;
}

class NumLockTest : public KeysTest, public ::testing::WithParamInterface<NumLockCase> {};

// The direction comes from GetKeyState, even where the table disagrees.
TEST_P(NumLockTest, FlipsOnlyBitZeroOfItsEntryAndSendsNoEvent) {
  const NumLockCase& c = GetParam();
  RecordingKeyboard::KeyStateTable table;
  // Every entry gets vk times 7, truncated to a byte, so a change to any entry other than 0x90
  // would show.
  for (int vk = 0; vk < 256; ++vk) table[static_cast<std::size_t>(vk)] = static_cast<BYTE>(vk * 7);
  table[VK_NUMLOCK] = c.tableEntry;
  // The outcome must be the same for all twelve combinations of count, release and wait.
  for (WORD count : {0, 1, 5}) {
    for (bool release : {false, true}) {
      for (bool wait : {false, true}) {
        keyboard.Reset();
        keyboard.QueueMessage(0x0100);
        keyboard.SetKeyStateTable(table);
        keyboard.OverrideGetKeyState(VK_NUMLOCK, c.keyState);
        PressKey(VK_NUMLOCK, count, release, wait);
        RecordingKeyboard::KeyStateTable expected = table;
        // Bit 0 is set opposite to GetKeyState's bit 0, while the table's other bits are kept. For
        // example, 0xC1 becomes 0xC0 and 0x80 becomes 0x81, but 0x7E and 0x01 stay as they were,
        // since their bit 0 already matches the new state.
        expected[VK_NUMLOCK] = c.written;
        EXPECT_EQ(keyboard.KeyStateTableOfThisThread(), expected);
        // Exactly three calls: no MapVirtualKeyA and no keybd_event for Num Lock.
        EXPECT_EQ(keyboard.CallTexts(),
                  (std::vector<std::string>{
                      "GetKeyState(0x90) -> " + std::string(c.keyState & 1 ? "0x0001" : "0x0000"),
                      "GetKeyboardState() -> 1", "SetKeyboardState()"}))
            << "count " << count << " release " << release << " wait " << wait;
        // The queued message is still there, so even with wait set nothing is pumped.
        EXPECT_EQ(keyboard.QueuedMessages().size(), 1u);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Toggle, NumLockTest,
                         ::testing::Values(NumLockCase{"OnTurnsOff", 1, 0xC1, 0xC0},
                                           NumLockCase{"OffTurnsOn", 0, 0x80, 0x81},
                                           NumLockCase{"OnThoughTheTableSaysOff", 1, 0x7E, 0x7E},
                                           NumLockCase{"OffThoughTheTableSaysOn", 0, 0x01, 0x01}),
                         [](const auto& info) { return std::string(info.param.name); });

// When GetKeyboardState fails, no table is written back and the entry keeps its 0x01.
TEST_F(KeysTest, NumLockWritesNothingBackWhenTheTableCannotBeRead) {
  keyboard.SetKeyStateByte(VK_NUMLOCK, 0x01);
  keyboard.FailGetKeyboardState(true);
  PressKey(VK_NUMLOCK, 1, true, false);
  EXPECT_EQ(keyboard.CountOf(KeyboardFunction::SetKeyboardState), 0);
  EXPECT_EQ(keyboard.KeyStateTableOfThisThread()[VK_NUMLOCK], 0x01);
  EXPECT_TRUE(keyboard.Events().empty());
}

// The fake keeps one table per thread. The press on the other thread leaves this thread's entry at
// 0, and the press on this thread then sets it to 1.
TEST_F(KeysTest, NumLockTogglesTheCallingThreadsTableOnly) {
  keyboard.SetKeyStateByte(VK_NUMLOCK, 0x00);
  std::thread([] { PressKey(VK_NUMLOCK, 1, true, false); }).join();
  EXPECT_EQ(keyboard.KeyStateTableOfThisThread()[VK_NUMLOCK], 0x00);
  PressKey(VK_NUMLOCK, 1, true, false);
  EXPECT_EQ(keyboard.KeyStateTableOfThisThread()[VK_NUMLOCK], 0x01);
}

// --- the pump

TEST_F(KeysTest, WaitPumpsTheKeyboardRangeAfterEveryEventAndLeavesTheRest) {
  // Each message is queued with wParam twice its number. 0x0109 and 0x00FF lie just outside the
  // range 0x100 to 0x108, and 0x0113 and 0x000F lie well outside it.
  for (UINT message : {0x0113u /* timer */, 0x0100u, 0x000Fu /* paint */, 0x0102u,
                       0x0109u /* WM_UNICHAR */, 0x0108u, 0x00FFu, 0x0105u}) {
    keyboard.QueueMessage(message, message * 2);
  }
  PressKey(VK_RETURN, 1, true, true);
  // After each event, messages in the range are removed one at a time (flag 1), translated and
  // dispatched in queue order, until PeekMessageA returns 0. The up event therefore gets a peek of
  // its own.
  EXPECT_EQ(keyboard.CallTexts(), (std::vector<std::string>{
                                      "MapVirtualKeyA(0x0D, 0) -> 0x1C",
                                      "keybd_event(0x0D, 0x1C, 0, 0)",
                                      "PeekMessageA(0, 0x100, 0x108, 1) -> 0x0100",
                                      "TranslateMessage(0x0100)",
                                      "DispatchMessageA(0x0100)",
                                      "PeekMessageA(0, 0x100, 0x108, 1) -> 0x0102",
                                      "TranslateMessage(0x0102)",
                                      "DispatchMessageA(0x0102)",
                                      "PeekMessageA(0, 0x100, 0x108, 1) -> 0x0108",
                                      "TranslateMessage(0x0108)",
                                      "DispatchMessageA(0x0108)",
                                      "PeekMessageA(0, 0x100, 0x108, 1) -> 0x0105",
                                      "TranslateMessage(0x0105)",
                                      "DispatchMessageA(0x0105)",
                                      "PeekMessageA(0, 0x100, 0x108, 1) -> 0",
                                      "keybd_event(0x0D, 0x1C, 2, 0)",
                                      "PeekMessageA(0, 0x100, 0x108, 1) -> 0",
                                  }));
  std::vector<UINT> left;
  for (const MSG& m : keyboard.QueuedMessages()) left.push_back(m.message);
  // The messages outside the range stay, in their original order.
  EXPECT_EQ(left, (std::vector<UINT>{0x0113, 0x000F, 0x0109, 0x00FF}));
  ASSERT_EQ(keyboard.DispatchedMessages().size(), 4u);
  // The second dispatched message is 0x0102 with wParam 0x0204, so each message is dispatched with
  // the parameters it was queued with.
  EXPECT_EQ(keyboard.DispatchedMessages()[1].wParam, 0x0102u * 2);
}

// Neither the key scan nor the release with wait false looks at the queue.
TEST_F(KeysTest, WithoutWaitNoMessageIsLookedAt) {
  keyboard.QueueMessage(0x0100);
  PressKeyScan(0x0741, 2, true, false);
  ReleaseKey(VK_SHIFT, false);
  EXPECT_EQ(keyboard.CountOf(KeyboardFunction::PeekMessageA), 0);
  EXPECT_EQ(keyboard.QueuedMessages().size(), 1u);
}

// 0x0141 with count 2 sends Shift down, A down and up twice, then Shift up: six events. With the
// queue empty, each event is followed by exactly one PeekMessageA.
TEST_F(KeysTest, WaitPumpsOnceAfterEachEventOfAKeyScan) {
  PressKeyScan(0x0141, 2, true, true);
  const auto calls = keyboard.Calls();
  int events = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].function != KeyboardFunction::keybd_event) continue;
    ++events;
    ASSERT_LT(i + 1, calls.size());
    EXPECT_EQ(calls[i + 1].function, KeyboardFunction::PeekMessageA);
  }
  EXPECT_EQ(events, 6);
  EXPECT_EQ(keyboard.CountOf(KeyboardFunction::PeekMessageA), 6);
}

// --- the error box

TEST_F(KeysTest, ShowKeyErrorShowsOneOwnerlessOkBoxAndWritesTheTextToStderr) {
  ::testing::internal::CaptureStderr();
  // The text goes to standard error with the "SendKeys: " prefix. The box has a null owner, the
  // caption "SendKeys" and style 0, the plain OK box.
  SendKey32::ShowKeyError("Invalid Key Name");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "SendKeys: Invalid Key Name\n");
  EXPECT_EQ(keyboard.Boxes(),
            (std::vector<fakes::ShownBox>{{nullptr, "Invalid Key Name", "SendKeys", 0}}));
  EXPECT_TRUE(keyboard.Events().empty());
}

}  // namespace
}  // namespace keys_test
