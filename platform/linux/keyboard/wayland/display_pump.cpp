#include "platform/linux/keyboard/wayland/display_pump.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>

#include "platform/linux/answer_deadline.h"

namespace platform::linux_backend {
namespace {

int MillisecondsUntil(WaylandClock::time_point deadline) {
  const auto left = deadline - WaylandClock::now();
  if (left <= WaylandClock::duration::zero()) return 0;
  // Rounded up: a wait that ends a little early would read nothing.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

Answer PumpUntil(wl_display* display, const std::function<bool()>& done,
                 WaylandClock::time_point deadline) {
  for (;;) {
    if (wl_display_dispatch_pending(display) < 0) return Answer::Lost;
    if (done()) return Answer::Came;
    // Other threads may read the same connection: the read is announced first.
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return Answer::Lost;
    }
    if (done()) {
      wl_display_cancel_read(display);
      return Answer::Came;
    }
    short events = POLLIN;
    if (wl_display_flush(display) < 0) {
      if (errno != EAGAIN) {
        wl_display_cancel_read(display);
        return Answer::Lost;
      }
      // The compositor reads nothing just now: what is left goes once it does.
      events |= POLLOUT;
    }
    pollfd fd = {wl_display_get_fd(display), events, 0};
    const int polled = poll(&fd, 1, MillisecondsUntil(deadline));
    if (polled > 0 && (fd.revents & POLLIN) != 0) {
      if (wl_display_read_events(display) < 0) return Answer::Lost;
      continue;
    }
    wl_display_cancel_read(display);
    if (polled < 0 && errno == EINTR) continue;
    if (polled < 0 || (fd.revents & (POLLHUP | POLLERR)) != 0) return Answer::Lost;
    if (polled == 0 && WaylandClock::now() >= deadline) return Answer::Late;
  }
}

RoundTrip::~RoundTrip() {
  if (pending_ != nullptr) wl_callback_destroy(pending_);
}

Answer RoundTrip::Run() {
  return Run(WaylandClock::now() + kAnswerDeadline);
}

Answer RoundTrip::Run(WaylandClock::time_point deadline) {
  const auto answered = [this] { return pending_ == nullptr; };
  if (pending_ != nullptr) {
    const Answer earlier = PumpUntil(display_, answered, WaylandClock::now());
    if (earlier != Answer::Came) return earlier;
  }
  static constexpr wl_callback_listener kListener = {OnDone};
  pending_ = wl_display_sync(display_);
  if (pending_ == nullptr) return Answer::Lost;
  wl_callback_add_listener(pending_, &kListener, this);
  return PumpUntil(display_, answered, deadline);
}

void RoundTrip::OnDone(void* data, wl_callback* callback, std::uint32_t) {
  static_cast<RoundTrip*>(data)->pending_ = nullptr;
  wl_callback_destroy(callback);
}

}  // namespace platform::linux_backend
