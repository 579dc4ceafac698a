// An application for tests: it records the title, the icon, the form and its
// panel caption, every error box (and from which thread) and the exit code,
// and runs the pending synchronous calls when the test asks. Constructing one
// installs it as platform::App() and makes the constructing thread the main
// thread; only one exists at a time.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/application.h"

namespace fakes {

// The fakes stand in for the platform's seams and speak its types.
using namespace platform;

// What EndProcess throws, so that a test can unwind where the process would end.
struct ProcessEnded {
  int exitCode;
};

class FakeIcon : public Icon {
 public:
  explicit FakeIcon(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

class FakePanel : public Panel {
 public:
  void SetCaption(const char* text) override;
  std::string Caption() const;
  // Every caption set, in order.
  std::vector<std::string> Captions() const;
  // The next SetCaption throws instead (an error inside the hand-off).
  void ThrowOnNextCaption();
  // Back to one caption, as a freshly built panel.
  void Reset(const char* caption);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> captions_;
  bool throwNext_ = false;
};

class FakeForm : public Form {
 public:
  explicit FakeForm(const FormDescription& description);
  FakePanel& Panel1() override { return panel_; }
  const Icon& FormIcon() const override { return icon_; }

  const FormDescription& Description() const { return description_; }
  bool Shown() const { return shown_; }
  void Show() { shown_ = true; }

 private:
  FormDescription description_;
  FakePanel panel_;
  FakeIcon icon_{"form icon"};
  bool shown_ = false;
};

struct ErrorBox {
  std::string text;
  bool onMainThread = false;
};

class FakeApplication : public Application {
 public:
  FakeApplication();
  ~FakeApplication() override;

  void Initialize() override;
  void SetTitle(const char* title) override;
  void SetIcon(const Icon& icon) override;
  Form& CreateForm(const FormDescription& description,
                   const std::function<void(Form&)>& onCreate) override;
  // Shows the form and runs the test's loop (SetLoop); without one the window
  // is closed at once.
  void Run() override;
  [[noreturn]] void EndProcess(int exitCode) override;
  void ShowErrorBox(const char* text) override;
  void WakeMainThread() override;
  // Runs the test's check (SetTypingTargetCheck) and counts the call.
  void CheckTypingTarget() override;

  // What CheckTypingTarget does: the test reports causes from it, as the
  // Windows check does.
  void SetTypingTargetCheck(std::function<void()> check);
  int TypingTargetChecks() const;
  // Runs inside ShowErrorBox, on the thread that shows the box, while it is open.
  void SetErrorBoxHook(std::function<void()> hook);
  // What the message loop does between showing the form and its close.
  void SetLoop(std::function<void()> loop);
  // Runs the pending synchronous calls, as the message loop does when woken.
  void RunPendingSyncCalls();
  // While held, the n-th WakeMainThread does not return to its caller (the
  // reader, right after queueing its call) until ReleaseWakes(n): a test can
  // then run exactly one hand-off at a time. Not holding releases every wake.
  void HoldWakes(bool hold);
  void ReleaseWakes(int n);
  // Forgets the recorded events (a fuzz target's hand-offs set the title for
  // each reading, millions of times).
  void ClearEvents();
  // Blocks until WakeMainThread has been called n times in all (see await.h).
  void AwaitWakes(int n) const;
  int Wakes() const;
  // Wakes that the main thread asked for itself (a posted call).
  int OwnWakes() const;
  // Blocks until EndProcess has been called (from any thread; see await.h).
  void AwaitEnd() const;

  // The calls made, in order: "Initialize", "SetTitle <t>", "SetIcon <name>",
  // "CreateForm", "Run", "EndProcess <code>".
  std::vector<std::string> Events() const;
  std::string Title() const;
  bool FormCreated() const;
  FakeForm& Form1();  // the form that CreateForm made
  std::vector<ErrorBox> ErrorBoxes() const;
  std::optional<int> ExitCode() const;  // of the first EndProcess

 private:
  void Record(std::string event);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::thread::id mainThread_;
  std::vector<std::string> events_;
  std::string title_;
  std::unique_ptr<FakeForm> form_;
  std::vector<ErrorBox> boxes_;
  std::optional<int> exitCode_;
  int wakes_ = 0;
  int ownWakes_ = 0;
  int targetChecks_ = 0;
  std::function<void()> targetCheck_;
  bool holdWakes_ = false;
  int releasedWakes_ = 0;
  std::function<void()> loop_;
  std::function<void()> errorBoxHook_;
};

}  // namespace fakes
