#pragma once
// What the editor needs of the window's event loop: work handed to the main thread, one-shot
// timers on it and a monotonic clock. The application implements it on its toolkit; tests run a
// loop of their own on a virtual clock.
#include <chrono>
#include <cstdint>
#include <functional>

namespace Quarvel {

class HostLoop {
public:
    using Duration = std::chrono::nanoseconds;
    using TimerId = uint64_t;

    virtual ~HostLoop() = default;

    /// Runs `work` on the main thread soon. Callable from any thread.
    virtual void post(std::function<void()> work) = 0;
    /// Runs `fire` once on the main thread after `delay`, unless cancelled first. Main thread only.
    virtual TimerId startTimer(Duration delay, std::function<void()> fire) = 0;
    /// Cancelling a timer that has fired or was cancelled does nothing. Main thread only.
    virtual void cancelTimer(TimerId timer) = 0;
    /// A monotonic clock.
    virtual Duration now() const = 0;
};

} // namespace Quarvel
