// How long the program waits for any answer of the compositor or of a bus
// service that it types through (a Wayland round trip, a D-Bus call) before
// it goes on without it. One value for every such wait: the end of the
// process lets go of the keys and waits for that at most once more, so a
// frozen compositor holds a SIGTERM up for about this long, never longer
// than twice it.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform::linux_backend {

constexpr std::chrono::milliseconds kAnswerDeadline{1000};

// The same, as sd-bus takes a method call's timeout.
constexpr std::uint64_t kAnswerDeadlineMicroseconds =
    std::chrono::duration_cast<std::chrono::microseconds>(kAnswerDeadline).count();

}  // namespace platform::linux_backend
