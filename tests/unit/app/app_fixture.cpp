/*
 * Resets the program's global state around each test and runs the reader thread in step with the
 * test's own thread, which plays the main thread. The constructor clears the device layer,
 * LineBuffer, Form1, options, reading log and hold before it binds the recording keyboard.
 * ServeOneLine waits for the reader's next wake, reads LineBuffer while the reader is blocked in
 * its synchronous call, runs that call and only then releases the wake. The destructor calls
 * StopReader before it deletes Form1 and its USBThread.
 */
#include "app_fixture.h"

#include <thread>

#include "app/options.h"
#include "app/reading_hold.h"
#include "app/reading_log.h"
#include "tests/fakes/await.h"

using fakes::Await;
using fakes::AwaitDeadline;
using fakes::AwaitTimedOut;
using fakes::DriverFunction;

AppTest::AppTest() {
  ResetDeviceState();
  D2XXUnit::DeviceHandle = fakes::ScriptedDriver::kHandle;
  ZYMUSB::LineBuffer.Clear();
  ZYMUSB::Form1 = nullptr;
  ZYMUSB::CableMissing = false;
  ZYMUSB::ReconnectPeriodMs = 1;
  ZYMUSB::ProgramOptions = {};
  ZYMUSB::CloseReadingLog();
  ZYMUSB::ClearHold();
  platform::ResetHoldCauses();
  platform::SetKeyboard(&keyboard);
  // Wakes are held until ServeOneLine releases them, so the reader has at most one synchronous
  // call queued at a time.
  app.HoldWakes(true);
}

AppTest::~AppTest() {
  // Stopping comes first so that the reader has ended before the objects it uses are deleted.
  StopReader();
  if (ZYMUSB::Form1 != nullptr) {
    delete ZYMUSB::Form1->USBThread;
    delete ZYMUSB::Form1;
    ZYMUSB::Form1 = nullptr;
  }
  platform::SetKeyboard(nullptr);
}

void AppTest::CreateMainWindow() {
  app.CreateForm(ZYMUSB::Form1Description, ZYMUSB::CreateForm1);
}

void AppTest::CreateWindowOnly() {
  app.CreateForm(ZYMUSB::Form1Description,
                 [](platform::Form& window) { ZYMUSB::Form1 = new ZYMUSB::TForm1(window); });
}

std::string AppTest::ServeOneLine() {
  app.AwaitWakes(served_ + 1);
  // The reader waits inside its synchronous call: LineBuffer is the main thread's now.
  std::string line(ZYMUSB::LineBuffer.View());
  app.RunPendingSyncCalls();
  ++served_;
  // Only now may the reader go on and queue its next call.
  app.ReleaseWakes(served_);
  return line;
}

std::vector<std::string> AppTest::ServeUntilIdle() {
  std::vector<std::string> lines;
  const auto deadline = AwaitDeadline();
  for (;;) {
    // Idle first: every hand-off of the bytes given comes before the idle wait.
    const bool idle = driver.IdleWaits() > 0;
    if (app.Wakes() > served_) {
      lines.push_back(ServeOneLine());
    } else if (idle) {
      return lines;
    } else if (std::chrono::steady_clock::now() > deadline) {
      AwaitTimedOut("the reader to wait idle after " + std::to_string(lines.size()) + " hand-offs");
    } else {
      std::this_thread::yield();
    }
  }
}

void AppTest::StopReader() {
  if (ZYMUSB::Form1 == nullptr || ZYMUSB::Form1->USBThread == nullptr) return;
  ZYMUSB::TUSBThread& reader = Reader();
  reader.Terminate();
  // A reader blocked in the driver's wait would not see the stop request until the waits are
  // released. Wakes are let through, and Await keeps running synchronous calls, because the reader
  // may be waiting on one when the request comes.
  driver.ReleaseWaits();
  app.HoldWakes(false);
  Await(
      "the reader to end after its stop request", [&] { return reader.Finished(); },
      [&] { app.RunPendingSyncCalls(); });
}

void AppTest::AwaitReaderEnd() {
  Await("the reader to end", [&] { return Reader().Finished(); });
}

std::vector<std::string> AppTest::ReaderCalls() const {
  std::vector<std::string> texts;
  for (const auto& call : driver.Calls()) {
    // Calls made on the test's own thread are dropped, which leaves those made by the reader.
    if (call.thread != std::this_thread::get_id()) texts.push_back(call.Text());
  }
  return texts;
}
