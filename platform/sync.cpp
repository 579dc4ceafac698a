#include "platform/sync.h"

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/application.h"

namespace platform {
namespace {

// Each waiting caller owns its request on its own stack, so queueing a call
// allocates nothing.
struct Request {
  const std::function<void()>* call = nullptr;
  std::exception_ptr error;
  bool done = false;
  Request* next = nullptr;
};

std::mutex queueMutex;
std::condition_variable callDone;
Request* head = nullptr;
Request* tail = nullptr;
std::thread::id mainThread;
std::vector<std::function<void()>> posted;

// The calls queued so far, in order, and the queue emptied.
Request* TakeRequests() {
  std::lock_guard<std::mutex> lock(queueMutex);
  Request* requests = head;
  head = tail = nullptr;
  return requests;
}

}  // namespace

void SetMainThread() {
  mainThread = std::this_thread::get_id();
}

void Synchronize(const std::function<void()>& call) {
  if (std::this_thread::get_id() == mainThread) {
    call();
    return;
  }
  Request request;
  request.call = &call;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    if (tail != nullptr) {
      tail->next = &request;
    } else {
      head = &request;
    }
    tail = &request;
  }
  App().WakeMainThread();
  {
    std::unique_lock<std::mutex> lock(queueMutex);
    callDone.wait(lock, [&request] { return request.done; });
  }
  if (request.error) std::rethrow_exception(request.error);
}

void PostToMainThread(std::function<void()> call) {
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    posted.push_back(std::move(call));
  }
  App().WakeMainThread();
}

namespace {
void RunPostedCalls() {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    calls.swap(posted);
  }
  for (const auto& call : calls) {
    try {
      call();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "zym-usb: %s\n", error.what());
    } catch (...) {
      std::fputs("zym-usb: a call on the main thread failed\n", stderr);
    }
  }
}
}  // namespace

// Only the calls queued before it began: one queued meanwhile comes with a
// wake of its own, and waits for the next turn of the message loop, so that
// a reader with line after line waiting never keeps the loop from what else
// it has to do (an ending signal among it).
void RunPendingSyncCalls() {
  Request* request = TakeRequests();
  while (request != nullptr) {
    Request* const next = request->next;
    try {
      (*request->call)();
    } catch (...) {
      request->error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(queueMutex);
      request->done = true;
    }
    callDone.notify_all();
    request = next;
  }
  RunPostedCalls();
}

}  // namespace platform
