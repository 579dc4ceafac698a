#include "platform/sync.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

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

Request* PopRequest() {
  std::lock_guard<std::mutex> lock(queueMutex);
  Request* request = head;
  if (request != nullptr) {
    head = request->next;
    if (head == nullptr) tail = nullptr;
  }
  return request;
}

}  // namespace

void SetMainThread() { mainThread = std::this_thread::get_id(); }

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

void RunPendingSyncCalls() {
  while (Request* request = PopRequest()) {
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
  }
}

}  // namespace platform
