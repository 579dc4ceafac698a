// The Windows look at where a reading's keys would go, against a table of
// what the system answers: the foreground window's process and its
// integrity level, whether its thread has taken the activation, the input
// desktop, the session's lock.
#include "platform/win32/typing_target.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/application.h"

namespace {

using platform::BOOL;
using platform::BYTE;
using platform::DWORD;
using platform::HANDLE;
using platform::HDESK;
using platform::HWND;
using platform::PSID;
using platform::win32_backend::TOKEN_MANDATORY_LABEL;

// The process id that the fake reports as the current process.
constexpr DWORD kOwnProcess = 100;
// Every window's thread has this id, and GetGUIThreadInfo checks that it is asked about this one.
constexpr DWORD kForegroundThread = 42;
// Integrity levels as the label's sub-authority values, where a higher value is a higher level.
constexpr DWORD kMedium = 0x2000;
constexpr DWORD kHigh = 0x3000;
constexpr DWORD kSystem = 0x4000;
constexpr DWORD kLow = 0x1000;

// What a process answers: its level, or that it cannot be opened (nullopt),
// or that its token cannot be read (0).
struct Process {
  // A pid that is missing from the table also cannot be opened.
  std::optional<DWORD> level;
};

// A SID of the label: S-1-16-<rid>, one sub-authority.
struct FakeSid {
  // The fake hands out its own struct as the PSID. The code under test reads it only through
  // GetSidSubAuthorityCount and GetSidSubAuthority, and with a count of one the last index is 0,
  // which GetSidSubAuthority checks.
  BYTE count = 1;
  DWORD rid = 0;
};

// Every answer comes from the public fields. Handles are ids cast to pointers: a process handle is
// its pid, a token is pid + 1000, the input desktop is 1 and the thread's own desktop is 2.
class TableApi final : public platform::win32_backend::SessionApi {
 public:
  HWND foreground = nullptr;
  DWORD foregroundProcess = 0;
  // The foreground thread's active window; nullopt: the thread is gone.
  std::optional<HWND> activeWindow = reinterpret_cast<HWND>(0x1234);
  std::map<DWORD, Process> processes;
  const char* inputDesktop = "Default";  // null: it cannot be opened
  const char* ownDesktop = "Default";
  // Counts every handle opened minus every one closed, so a case that leaks a handle ends above
  // zero.
  int openHandles = 0;

  HWND GetForegroundWindow() override { return foreground; }
  // Whatever window is asked about, the answer is foregroundProcess and kForegroundThread.
  DWORD GetWindowThreadProcessId(HWND, DWORD* id) override {
    *id = foregroundProcess;
    return kForegroundThread;
  }
  BOOL GetGUIThreadInfo(DWORD thread, platform::win32_backend::GUITHREADINFO* info) override {
    EXPECT_EQ(thread, kForegroundThread);
    // Failing here stands for a foreground thread that has already exited.
    if (!activeWindow) return 0;
    info->hwndActive = *activeWindow;
    return 1;
  }
  DWORD GetCurrentProcessId() override { return kOwnProcess; }
  DWORD GetCurrentThreadId() override { return 7; }
  // This pseudo-handle is not counted as opened, and CloseHandle does not count it down.
  HANDLE GetCurrentProcess() override { return Handle(kOwnProcess); }
  HANDLE OpenProcess(DWORD access, BOOL, DWORD id) override {
    EXPECT_EQ(access, platform::win32_backend::PROCESS_QUERY_LIMITED_INFORMATION);
    auto it = processes.find(id);
    // Only a known process with a level set can be opened, and only then does a handle count as
    // open.
    if (it == processes.end() || !it->second.level) return nullptr;
    ++openHandles;
    return Handle(id);
  }
  BOOL OpenProcessToken(HANDLE process, DWORD, HANDLE* token) override {
    const DWORD id = Id(process);
    // operator[] adds an empty entry for an unknown id. value_or(0) makes both a level of 0 and an
    // unset level refuse the token.
    if (processes[id].level.value_or(0) == 0) return 0;
    ++openHandles;
    *token = Handle(id + 1000);
    return 1;
  }
  BOOL GetTokenInformation(HANDLE token, int kind, void* out, DWORD length,
                           DWORD* needed) override {
    EXPECT_EQ(kind, platform::win32_backend::TokenIntegrityLevel);
    // This is reached only through a token from OpenProcessToken, so the level is set and is not
    // 0.
    sid_.rid = *processes[Id(token) - 1000].level;
    TOKEN_MANDATORY_LABEL label;
    // The label points at the fake's single sid_, which stays valid as long as the TableApi does.
    // Each call overwrites its rid with the level of the current process.
    label.Label.Sid = &sid_;
    *needed = sizeof label;
    // As with the real call, a short buffer fails but still reports the size needed. For example,
    // a first call with length 0 gets needed = sizeof label and returns 0.
    if (length < sizeof label) return 0;
    std::memcpy(out, &label, sizeof label);
    return 1;
  }
  BYTE* GetSidSubAuthorityCount(PSID sid) override { return &static_cast<FakeSid*>(sid)->count; }
  DWORD* GetSidSubAuthority(PSID sid, DWORD n) override {
    EXPECT_EQ(n, 0u);
    return &static_cast<FakeSid*>(sid)->rid;
  }
  BOOL CloseHandle(HANDLE handle) override {
    // Only the current-process pseudo-handle goes uncounted; every other handle closed lowers the
    // count.
    if (Id(handle) != kOwnProcess || handle != GetCurrentProcess()) --openHandles;
    return 1;
  }
  HDESK OpenInputDesktop(DWORD, BOOL, DWORD) override {
    if (inputDesktop == nullptr) return nullptr;
    ++openHandles;
    return Handle(1);
  }
  // The thread's desktop is not counted as opened.
  HDESK GetThreadDesktop(DWORD) override { return Handle(2); }
  BOOL GetUserObjectInformationA(HANDLE object, int, void* out, DWORD length, DWORD*) override {
    // Handle 1 answers with the input desktop's name, and every other handle with the program's
    // own desktop. A buffer too short for the name and its NUL fails.
    const char* name = Id(object) == 1 ? inputDesktop : ownDesktop;
    if (std::strlen(name) + 1 > length) return 0;
    std::strcpy(static_cast<char*>(out), name);
    return 1;
  }
  BOOL CloseDesktop(HDESK) override {
    --openHandles;
    return 1;
  }

 private:
  static HANDLE Handle(DWORD id) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(id));
  }
  static DWORD Id(HANDLE handle) {
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(handle));
  }
  FakeSid sid_;
};

struct TargetCase {
  const char* name;
  DWORD ownLevel;
  DWORD foregroundProcess;     // 0: no foreground window
  std::optional<DWORD> level;  // of the foreground's process; nullopt: cannot be opened
  const char* inputDesktop;    // null: cannot be opened
  const char* ownDesktop;
  bool sessionLocked;  // the session's notification
  // The expected bitmask of HoldCauseBit values after the check.
  unsigned causes;
};

// gtest finds this through argument-dependent lookup and prints the case's name in failure
// messages instead of the struct's bytes.
void PrintTo(const TargetCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr unsigned kLocked = platform::HoldCauseBit(platform::HoldCause::SessionLocked);
constexpr unsigned kOwn = platform::HoldCauseBit(platform::HoldCause::OwnWindow);
constexpr unsigned kElevated = platform::HoldCauseBit(platform::HoldCause::ElevatedWindow);

class TypingTargetTest : public ::testing::TestWithParam<TargetCase> {
 protected:
  // The hold causes live outside the test object, so each case starts and ends with none.
  TypingTargetTest() { platform::ResetHoldCauses(); }
  ~TypingTargetTest() override { platform::ResetHoldCauses(); }
};

TEST_P(TypingTargetTest, ReportsTheCausesItFinds) {
  const TargetCase& c = GetParam();
  TableApi api;
  api.processes[kOwnProcess] = {c.ownLevel};
  if (c.foregroundProcess != 0) {
    api.foreground = reinterpret_cast<HWND>(0x1234);
    api.foregroundProcess = c.foregroundProcess;
    // When the foreground is the program's own process, the own entry and level are used.
    if (c.foregroundProcess != kOwnProcess) api.processes[c.foregroundProcess] = {c.level};
  }
  api.inputDesktop = c.inputDesktop;
  api.ownDesktop = c.ownDesktop;
  platform::win32_backend::TypingTarget target(api);
  // No Check call follows, so construction and SetSessionLocked alone must have set the causes.
  target.SetSessionLocked(c.sessionLocked);
  EXPECT_EQ(platform::HoldCauses(), c.causes);
  EXPECT_EQ(api.openHandles, 0);  // every handle it opened is closed again
}

// Going by the table, a foreground above the program's level, or one whose level cannot be read,
// counts as elevated, and an equal or lower level does not. An input desktop that cannot be opened
// or has another name counts as locked, and desktop names match regardless of case.
INSTANTIATE_TEST_SUITE_P(
    Targets, TypingTargetTest,
    ::testing::Values(
        TargetCase{"AnOrdinaryWindowAtTheSameLevel", kMedium, 200, kMedium, "Default", "Default",
                   false, 0},
        TargetCase{"ALowerOne", kMedium, 200, kLow, "Default", "Default", false, 0},
        TargetCase{"AnElevatedOne", kMedium, 200, kHigh, "Default", "Default", false, kElevated},
        TargetCase{"ASystemOne", kHigh, 200, kSystem, "Default", "Default", false, kElevated},
        TargetCase{"ElevatedBothTheSame", kHigh, 200, kHigh, "Default", "Default", false, 0},
        TargetCase{"OneThatCannotBeOpened", kMedium, 200, std::nullopt, "Default", "Default", false,
                   kElevated},
        TargetCase{"OneWhoseTokenCannotBeRead", kMedium, 200, 0, "Default", "Default", false,
                   kElevated},
        TargetCase{"ZymUsbsOwnWindow", kMedium, kOwnProcess, kMedium, "Default", "Default", false,
                   kOwn},
        TargetCase{"NoForegroundWindow", kMedium, 0, kMedium, "Default", "Default", false, 0},
        TargetCase{"LockedByTheNotification", kMedium, 200, kMedium, "Default", "Default", true,
                   kLocked},
        TargetCase{"TheSecureDesktop", kMedium, 200, kMedium, nullptr, "Default", false, kLocked},
        TargetCase{"AnotherDesktop", kMedium, 200, kMedium, "Winlogon", "Default", false, kLocked},
        TargetCase{"ADesktopOfZymUsbsOwnName", kMedium, 200, kMedium, "Werkbank", "werkbank", false,
                   0},
        TargetCase{"LockedWithAnElevatedWindowBehind", kMedium, 200, kHigh, nullptr, "Default",
                   true, kLocked | kElevated}));

// The causes are expected to follow a sequence of steps with one TypingTarget. A step either
// re-checks the foreground or delivers a lock notification.
TEST(TypingTargetEventsTest, TheCausesFollowTheForegroundAndTheLock) {
  platform::ResetHoldCauses();
  TableApi api;
  api.processes[kOwnProcess] = {kMedium};
  api.processes[200] = {kMedium};
  api.processes[300] = {kHigh};
  // The window stays the same, and only the process behind it changes from step to step.
  api.foreground = reinterpret_cast<HWND>(0x1234);
  platform::win32_backend::TypingTarget target(api);
  const struct {
    DWORD foreground;
    std::optional<bool> locked;  // the notification, if one comes
    unsigned causes;
  } steps[] = {
      {kOwnProcess, std::nullopt, kOwn}, {200, std::nullopt, 0},
      {300, std::nullopt, kElevated},    {300, true, kLocked | kElevated},
      {200, std::nullopt, kLocked},      {200, false, 0},
  };
  for (const auto& step : steps) {
    api.foregroundProcess = step.foreground;
    if (step.locked) {
      target.SetSessionLocked(*step.locked);
    } else {
      target.Check();
    }
    EXPECT_EQ(platform::HoldCauses(), step.causes) << "foreground " << step.foreground;
  }
  // Clears the causes left by the last step for the tests that follow.
  platform::ResetHoldCauses();
}

// Leaving zym-usb's window, the foreground is first nobody's, then a window
// whose thread has yet to take the activation; keys sent meanwhile would be
// dropped, so its own window's cause lasts until the switch is complete.
TEST(TypingTargetEventsTest, OwnWindowLastsUntilTheSwitchAwayIsComplete) {
  constexpr HWND kNone = nullptr;
  const HWND window = reinterpret_cast<HWND>(0x1234);
  const struct Step {
    DWORD foreground;            // 0: no foreground window
    std::optional<HWND> active;  // its thread's; nullopt: the thread is gone
    unsigned causes;
    bool pending;
  } ownFirst = {kOwnProcess, window, kOwn, false};
  const struct {
    const char* name;
    std::vector<Step> steps;  // after zym-usb's own window
  } sequences[] = {
      {"NobodysThenActivated",
       {{0, kNone, kOwn, true}, {200, kNone, kOwn, true}, {200, window, 0, false}}},
      {"ActivatedAtOnce", {{200, window, 0, false}}},
      {"ToAnElevatedWindow",
       {{0, kNone, kOwn, true}, {300, kNone, kOwn, true}, {300, window, kElevated, false}}},
      {"BackToZymUsbBeforeItCompleted",
       {{0, kNone, kOwn, true}, {kOwnProcess, window, kOwn, false}, {200, window, 0, false}}},
      {"ItsThreadGone", {{200, std::nullopt, 0, false}}},
      {"NobodysLater", {{200, window, 0, false}, {0, kNone, 0, false}}},
  };
  // A new table and target for every sequence, so no pending switch carries over from the one
  // before.
  for (const auto& sequence : sequences) {
    platform::ResetHoldCauses();
    TableApi api;
    api.processes[kOwnProcess] = {kMedium};
    api.processes[200] = {kMedium};
    api.processes[300] = {kHigh};
    platform::win32_backend::TypingTarget target(api);
    std::vector<Step> steps{ownFirst};
    steps.insert(steps.end(), sequence.steps.begin(), sequence.steps.end());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      // A step with foreground 0 has no foreground window at all.
      api.foreground = step.foreground != 0 ? window : nullptr;
      api.foregroundProcess = step.foreground;
      api.activeWindow = step.active;
      target.Check();
      EXPECT_EQ(platform::HoldCauses(), step.causes) << sequence.name << ", step " << i;
      // A switch is pending only while kOwn is kept for a switch that has not finished. A gone
      // thread or an activated window ends the switch at once.
      EXPECT_EQ(target.SwitchPending(), step.pending) << sequence.name << ", step " << i;
    }
    // Each sequence closes every handle it opened during its checks.
    EXPECT_EQ(api.openHandles, 0) << sequence.name;
  }
  platform::ResetHoldCauses();
}

}  // namespace
