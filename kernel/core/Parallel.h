#pragma once
// The kernel's one way to spread work over threads. Helper threads are started once and parked
// between calls; they are capped for the whole process, however calls nest (a call runs its work
// on the caller, helpers joining it as they come free); an exception thrown by any task is
// rethrown on the caller once every thread has finished; a helper thread that cannot be started
// leaves its share to the others; and a Cancellation stops work between tasks. No exception ever
// leaves a helper thread.
#include <atomic>
#include <cstddef>
#include <functional>
#include <stdexcept>

namespace TolvaKernel {

/// A request to stop, shared by the caller that may make it (from any thread) and the work that
/// checks it between its steps.
class Cancellation {
public:
    void cancel() noexcept { flag_.store(true, std::memory_order_relaxed); }
    bool cancelled() const noexcept { return flag_.load(std::memory_order_relaxed); }
    /// Throws Cancelled once cancel() was called.
    void check() const;

private:
    std::atomic<bool> flag_{false};
};

/// Thrown by work that stopped because it was cancelled.
struct Cancelled : std::runtime_error {
    Cancelled() : std::runtime_error("The operation was cancelled") {}
};

/// Makes `cancel` the calling thread's current cancellation while it lives, the one before it again
/// after. The runner's calls made meanwhile carry it to the threads running their tasks, and check
/// it between tasks where they were given none of their own; so a caller far above long work (the
/// regenerator's run, a file's import) stops it without every layer between passing it on.
class CancellationScope {
public:
    explicit CancellationScope(const Cancellation* cancel);
    ~CancellationScope();
    CancellationScope(const CancellationScope&) = delete;
    CancellationScope& operator=(const CancellationScope&) = delete;

private:
    const Cancellation* outer_;
};

/// The calling thread's current cancellation (see CancellationScope), or null.
const Cancellation* currentCancellation() noexcept;

/// Throws Cancelled when `cancel` is given and cancelled.
inline void checkCancelled(const Cancellation* cancel) {
    if (cancel) cancel->check();
}

/// Throws Cancelled when the calling thread's current cancellation was cancelled: long work calls
/// it between its steps, outside any handler that would take Cancelled for a failure.
inline void checkCancelled() { checkCancelled(currentCancellation()); }

/// checkCancelled() at every `every`th call, for loops of steps too short to look at each.
class CancellationPoll {
public:
    explicit CancellationPoll(size_t every = 4096) : every_(every), left_(every) {}
    void operator()() {
        if (--left_ == 0) left_ = every_, checkCancelled();
    }

private:
    size_t every_, left_;
};

/// The number of threads work may use at most: the cores the process may run on, fewer where its
/// cgroup's CPU quota allows fewer (at least 1), or fewer still where limitThreads set a lower cap.
size_t hardwareThreads();

/// Caps the threads work may use at `threads` (at least 1): later calls start helpers only while
/// fewer than `threads - 1` run, so one core is measured with 1. Helpers running keep going.
void limitThreads(size_t threads);

/// While one lives, a caller waiting for its helpers to finish their share of a call spins for up
/// to 10 ms (running the calls nested in its own meanwhile) instead of a fifth of a millisecond
/// before it sleeps. Work that posts many short calls (a boolean posts some eighty) would otherwise
/// have its caller woken at nearly every call, and on some machines a wake takes longer than a
/// short call's work. Helpers out of work always sleep. Scopes nest; callers spin longer only while
/// the cap allows more than one thread.
class CallersAwake {
public:
    CallersAwake();
    ~CallersAwake();
    CallersAwake(const CallersAwake&) = delete;
    CallersAwake& operator=(const CallersAwake&) = delete;
};

/// The work behind parallelFor, parallelChunks and parallelInvoke below, which hand it their
/// tasks as std::functions made from references to them: a task made a std::function itself is
/// copied, often to the heap, and a small boolean makes many calls.
void parallelForEach(size_t count, size_t threads, const std::function<void(size_t)>& task, const Cancellation* cancel);
void parallelRanges(size_t count, size_t grain, const std::function<void(size_t, size_t)>& task,
                    const Cancellation* cancel);
void parallelBoth(bool apart, const std::function<void()>& first, const std::function<void()>& second,
                  const Cancellation* cancel);

/// Runs task(i) for every i in [0, count), each once, on the calling thread and at most
/// `threads - 1` helper threads (fewer where the process-wide cap leaves fewer free). Tasks are
/// taken in order; after a task throws, or once `cancel` is cancelled, no further task starts,
/// and the first exception (Cancelled for a cancellation) is rethrown here after every thread
/// has finished. Waiting for the helpers, the calling thread runs the tasks of calls nested in
/// this one.
template <class Task>
void parallelFor(size_t count, size_t threads, Task&& task, const Cancellation* cancel = nullptr) {
    parallelForEach(count, threads, std::ref(task), cancel);
}

/// Runs task(begin, end) over [0, count) cut into ranges of `grain` items (the last may be
/// shorter), on as many threads as the cap allows where there are several ranges; exceptions and
/// cancellation as parallelFor. The ranges depend on count and grain alone, so work gathered per
/// range comes out in one order however many threads run.
template <class Task>
void parallelChunks(size_t count, size_t grain, Task&& task, const Cancellation* cancel = nullptr) {
    parallelRanges(count, grain, std::ref(task), cancel);
}

/// Runs first() and second(), side by side when `apart`, else one after the other; exceptions
/// as parallelFor.
template <class First, class Second>
void parallelInvoke(bool apart, First&& first, Second&& second, const Cancellation* cancel = nullptr) {
    parallelBoth(apart, std::ref(first), std::ref(second), cancel);
}

} // namespace TolvaKernel
