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

// Runs every call queued before it began; the main thread's message loop
// calls this when woken.
void RunPendingSyncCalls();

// Marks the calling thread as the main thread (start-up does this first).
void SetMainThread();

}  // namespace platform
