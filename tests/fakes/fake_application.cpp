/*
 * Test doubles for the platform application, its form and the form's panel, which record what the
 * code under test asks of them so that a test can read it back. The application guards every field
 * with one mutex and notifies one condition variable when an event is recorded, the process ends
 * or a wake is counted, so a test thread in AwaitWakes or AwaitEnd can block until another thread
 * gets there. Callbacks the test installs (the loop, the error-box hook, the typing-target check)
 * are copied under the lock and run after it is released, so they can call back into the
 * application without deadlocking. Construct the application on the thread that is to count as
 * main.
 */
#include "tests/fakes/fake_application.h"

#include <stdexcept>

#include "platform/sync.h"
#include "tests/fakes/await.h"

namespace fakes {

// The flag is used up by the one call that throws, so each ThrowOnNextCaption fails exactly one
// caption, and that caption is not recorded.
void FakePanel::SetCaption(const char* text) {
  std::lock_guard lock(mutex_);
  if (throwNext_) {
    throwNext_ = false;
    throw std::runtime_error("panel caption failed");
  }
  captions_.emplace_back(text);
}

// The latest caption, or an empty string when none has been set.
std::string FakePanel::Caption() const {
  std::lock_guard lock(mutex_);
  return captions_.empty() ? std::string() : captions_.back();
}

std::vector<std::string> FakePanel::Captions() const {
  std::lock_guard lock(mutex_);
  return captions_;
}

void FakePanel::ThrowOnNextCaption() {
  std::lock_guard lock(mutex_);
  throwNext_ = true;
}

// Replaces the whole history with the one caption and drops any pending throw.
void FakePanel::Reset(const char* caption) {
  std::lock_guard lock(mutex_);
  captions_.assign(1, caption);
  throwNext_ = false;
}

FakeForm::FakeForm(const FormDescription& description) : description_(description) {
  // The panel starts with its designed caption, as a built form does.
  panel_.SetCaption(description.panel.caption);
}

// mainThread_ and SetMainThread both take the constructing thread, so ShowErrorBox and
// WakeMainThread judge "main" by the same thread the platform was told about.
FakeApplication::FakeApplication() : mainThread_(std::this_thread::get_id()) {
  SetMainThread();
  SetApplication(this);
}

FakeApplication::~FakeApplication() {
  SetApplication(nullptr);
}

// Every recorded event notifies, so any waiter on changed_ re-tests its condition.
void FakeApplication::Record(std::string event) {
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(event));
  changed_.notify_all();
}

void FakeApplication::Initialize() {
  Record("Initialize");
}

// The title is stored in its own scope because Record takes the same non-recursive mutex again.
void FakeApplication::SetTitle(const char* title) {
  {
    std::lock_guard lock(mutex_);
    title_ = title;
  }
  Record(std::string("SetTitle ") + title);
}

// Any icon that is not a FakeIcon is recorded as "SetIcon ?".
void FakeApplication::SetIcon(const Icon& icon) {
  const auto* fake = dynamic_cast<const FakeIcon*>(&icon);
  Record("SetIcon " + (fake != nullptr ? fake->Name() : std::string("?")));
}

// The form is stored before onCreate runs, so onCreate can already reach it through Form1(). A
// second call replaces the earlier form.
Form& FakeApplication::CreateForm(const FormDescription& description,
                                  const std::function<void(Form&)>& onCreate) {
  Record("CreateForm");
  FakeForm* form = nullptr;
  {
    std::lock_guard lock(mutex_);
    form_ = std::make_unique<FakeForm>(description);
    form = form_.get();
  }
  onCreate(*form);
  return *form;
}

void FakeApplication::Run() {
  Record("Run");
  FakeForm* form = nullptr;
  std::function<void()> loop;
  {
    std::lock_guard lock(mutex_);
    form = form_.get();
    loop = loop_;
  }
  if (form != nullptr) form->Show();
  if (loop) loop();
}

// Only the first code is kept. A later EndProcess still records its event and throws, but
// ExitCode() keeps reporting the first code.
void FakeApplication::EndProcess(int exitCode) {
  {
    // One step, so that whoever sees the exit code also sees the event.
    std::lock_guard lock(mutex_);
    if (!exitCode_) exitCode_ = exitCode;
    events_.push_back("EndProcess " + std::to_string(exitCode));
    changed_.notify_all();
  }
  throw ProcessEnded{exitCode};
}

// The hook runs after the box is recorded and outside the lock, on the showing thread, standing
// for the time the box is open.
void FakeApplication::ShowErrorBox(const char* text) {
  {
    std::lock_guard lock(mutex_);
    boxes_.push_back({text, std::this_thread::get_id() == mainThread_});
  }
  Record(std::string("ShowErrorBox ") + text);
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    hook = errorBoxHook_;
  }
  if (hook) hook();
}

void FakeApplication::SetErrorBoxHook(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  errorBoxHook_ = std::move(hook);
}

void FakeApplication::WakeMainThread() {
  std::unique_lock lock(mutex_);
  // The main thread posting to itself (platform::PostToMainThread) is not the
  // reader's wake: neither counted nor held.
  if (std::this_thread::get_id() == mainThread_) {
    ++ownWakes_;
    return;
  }
  // Each wake from another thread gets a number starting at 1. While wakes are held, the third
  // wake blocks here until ReleaseWakes(3) or higher, or until HoldWakes(false). Notifying first
  // lets AwaitWakes see the new count before this caller waits.
  const int wake = ++wakes_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !holdWakes_ || releasedWakes_ >= wake; });
}

void FakeApplication::ClearEvents() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

void FakeApplication::HoldWakes(bool hold) {
  std::lock_guard lock(mutex_);
  holdWakes_ = hold;
  changed_.notify_all();
}

void FakeApplication::ReleaseWakes(int n) {
  std::lock_guard lock(mutex_);
  // The released count only rises, so ReleaseWakes(2) after ReleaseWakes(5) releases nothing new.
  if (n > releasedWakes_) releasedWakes_ = n;
  changed_.notify_all();
}

void FakeApplication::SetLoop(std::function<void()> loop) {
  std::lock_guard lock(mutex_);
  loop_ = std::move(loop);
}

void FakeApplication::RunPendingSyncCalls() {
  platform::RunPendingSyncCalls();
}

void FakeApplication::AwaitWakes(int n) const {
  std::unique_lock lock(mutex_);
  // On timeout the message reports how many wakes did arrive.
  if (!changed_.wait_until(lock, AwaitDeadline(), [&] { return wakes_ >= n; })) {
    AwaitTimedOut("wake " + std::to_string(n) + " of the main thread (woken " +
                  std::to_string(wakes_) + " times)");
  }
}

int FakeApplication::OwnWakes() const {
  std::lock_guard lock(mutex_);
  return ownWakes_;
}

void FakeApplication::CheckTypingTarget() {
  std::function<void()> check;
  {
    std::lock_guard lock(mutex_);
    // The call is counted even when no check is installed.
    ++targetChecks_;
    check = targetCheck_;
  }
  if (check) check();
}

void FakeApplication::SetTypingTargetCheck(std::function<void()> check) {
  std::lock_guard lock(mutex_);
  targetCheck_ = std::move(check);
}

int FakeApplication::TypingTargetChecks() const {
  std::lock_guard lock(mutex_);
  return targetChecks_;
}

int FakeApplication::Wakes() const {
  std::lock_guard lock(mutex_);
  return wakes_;
}

void FakeApplication::AwaitEnd() const {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_until(lock, AwaitDeadline(), [&] { return exitCode_.has_value(); })) {
    AwaitTimedOut("the process to end");
  }
}

std::vector<std::string> FakeApplication::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::string FakeApplication::Title() const {
  std::lock_guard lock(mutex_);
  return title_;
}

bool FakeApplication::FormCreated() const {
  std::lock_guard lock(mutex_);
  return form_ != nullptr;
}

FakeForm& FakeApplication::Form1() {
  std::lock_guard lock(mutex_);
  // Throws when CreateForm never ran.
  if (!form_) throw std::logic_error("no form was created");
  return *form_;
}

std::vector<ErrorBox> FakeApplication::ErrorBoxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

std::optional<int> FakeApplication::ExitCode() const {
  std::lock_guard lock(mutex_);
  return exitCode_;
}

}  // namespace fakes
