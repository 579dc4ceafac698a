// The synchronous call onto the main thread, written once for every platform.
// The caller's request is queued, the main thread is woken (the backend's only
// part) and runs it from its message loop; the caller waits without a time
// limit, and an exception raised in the call is raised again in the caller.
#pragma once

#include <functional>

namespace platform {

// Runs call on the main thread and returns when it has run. Called on the main
// thread itself, it runs the call at once.
void Synchronize(const std::function<void()>& call);

// Queues call to run on the main thread at its next turn of the message loop
// and returns at once (from any thread, the main thread too). An exception it
// raises has nobody to go back to: it is named on standard error.
void PostToMainThread(std::function<void()> call);

// Runs the synchronous calls and then the posted calls queued before this run
// began (one queued meanwhile waits for the next turn, so that neither a
// reader with line after line waiting nor a call that posts itself again
// keeps the loop from its other events, an ending signal among them); the
// main thread's message loop calls this when woken.
void RunPendingSyncCalls();

// Marks the calling thread as the main thread (start-up does this first).
void SetMainThread();

}  // namespace platform
