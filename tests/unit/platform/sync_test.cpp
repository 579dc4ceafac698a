// The synchronous call: queued, run on the main thread when its loop serves
// the queue, the caller waiting until it has run, errors carried back.
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/fakes/await.h"
#include "tests/fakes/fake_application.h"

namespace {

class SyncTest : public ::testing::Test {
 protected:
  fakes::FakeApplication app;  // makes this thread the main thread
};

TEST_F(SyncTest, OnTheMainThreadTheCallRunsAtOnce) {
  int runs = 0;
  platform::Synchronize([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(app.Wakes(), 0);
}

TEST_F(SyncTest, ACallerWaitsUntilTheMainThreadHasRunItsCall) {
  const std::thread::id mainThread = std::this_thread::get_id();
  std::thread::id ranOn;
  std::atomic<bool> returned{false};
  std::thread caller([&] {
    platform::Synchronize([&] { ranOn = std::this_thread::get_id(); });
    returned = true;
  });
  app.AwaitWakes(1);
  EXPECT_FALSE(returned.load());  // woken the main thread, and still waiting
  app.RunPendingSyncCalls();
  caller.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(ranOn, mainThread);
}

TEST_F(SyncTest, AnErrorInTheCallIsRaisedAgainInTheCaller) {
  std::string caught;
  std::thread caller([&] {
    try {
      platform::Synchronize([] { throw std::runtime_error("bad line"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
  });
  app.AwaitWakes(1);
  EXPECT_NO_THROW(app.RunPendingSyncCalls());  // the main thread goes on
  caller.join();
  EXPECT_EQ(caught, "bad line");
}

TEST_F(SyncTest, CallsOfSeveralCallersAreAllServed) {
  constexpr int kCallers = 4;
  std::atomic<int> done{0};
  int runs = 0;  // touched on the main thread only
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&] {
      platform::Synchronize([&] { ++runs; });
      ++done;
    });
  }
  fakes::Await(
      "every caller's call to be run", [&] { return done.load() == kCallers; },
      [&] { app.RunPendingSyncCalls(); });
  for (auto& t : callers) t.join();
  EXPECT_EQ(runs, kCallers);
  EXPECT_EQ(app.Wakes(), kCallers);
}

TEST_F(SyncTest, NothingPendingIsNothingToRun) {
  EXPECT_NO_THROW(app.RunPendingSyncCalls());
}

}  // namespace
