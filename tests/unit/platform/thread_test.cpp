// The thread class: running once constructed, the stop request, the end of
// the body, and the error that ended it kept, never shown.
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "tests/fakes/await.h"
#include "tests/fakes/fake_application.h"

namespace {

// Runs the given body as Execute. Start comes in the constructor body, after body_ is set, so the
// new thread never runs before its body exists; the using line makes the protected Synchronize
// callable from a body.
class BodyThread : public platform::Thread {
 public:
  explicit BodyThread(std::function<void(BodyThread&)> body) : body_(std::move(body)) { Start(); }
  using platform::Thread::Synchronize;

 protected:
  void Execute() override { body_(*this); }

 private:
  std::function<void(BodyThread&)> body_;
};

// Polls until the body has returned, normally or by an error.
void AwaitFinished(const platform::Thread& thread) {
  fakes::Await("the thread's body to end", [&] { return thread.Finished(); });
}

TEST(ThreadTest, RunsOnItsOwnThreadUntilTheStopRequest) {
  std::atomic<int> cycles{0};
  std::thread::id ranOn;
  BodyThread thread([&](BodyThread& self) {
    ranOn = std::this_thread::get_id();
    while (!self.Terminated()) ++cycles;
  });
  // Waits for a first cycle, so Terminate arrives while the body is looping and Finished can still
  // be false.
  fakes::Await("the body's first cycle", [&] { return cycles.load() > 0; });
  EXPECT_FALSE(thread.Finished());
  thread.Terminate();
  EXPECT_TRUE(thread.Terminated());
  AwaitFinished(thread);
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(thread.FatalException(), nullptr);
}

TEST(ThreadTest, AnErrorEndsTheBodyQuietlyAndIsKept) {
  BodyThread thread([](BodyThread&) { throw std::runtime_error("gone"); });
  AwaitFinished(thread);
  ASSERT_NE(thread.FatalException(), nullptr);
  EXPECT_THROW(std::rethrow_exception(thread.FatalException()), std::runtime_error);
}

// The error thrown on the main thread comes back inside the body through Synchronize, ends the
// body before after is set, and is kept as its FatalException.
TEST(ThreadTest, AnErrorOfASynchronousCallEndsTheBody) {
  fakes::FakeApplication app;
  bool after = false;
  BodyThread thread([&](BodyThread& self) {
    self.Synchronize([] { throw std::logic_error("in the call"); });
    after = true;
  });
  // The call runs only when the main thread serves the queue, so the test waits for the wake and
  // then runs what is pending.
  app.AwaitWakes(1);
  app.RunPendingSyncCalls();
  AwaitFinished(thread);
  EXPECT_FALSE(after);
  EXPECT_THROW(std::rethrow_exception(thread.FatalException()), std::logic_error);
}

}  // namespace
