#include "kernel/core/Parallel.h"

#include "kernel/core/CoresInternal.h"
#include "kernel/core/HugePagesInternal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace TolvaKernel {

namespace {

// The cores the process may use (at least 1), read once: the system reads them from files at every
// ask, which cost more than a small job when asked at every call. Helpers beyond them would only
// take turns on the same cores: pinned to one, a boolean ran at 60 % of its speed with seven.
size_t machineCores() {
    static const size_t cores = systemUsableCores();
    return cores;
}

// Helper threads running work, shared by every call in the process: a helper takes a place as it
// takes a copy of some call's work and gives it back when that is done, so nested calls never
// exceed the cap.
std::atomic<size_t> busyHelpers{0};
// The cap set by limitThreads, 0 for none.
std::atomic<size_t> threadCap{0};
// CallersAwake scopes alive.
std::atomic<size_t> awakeScopes{0};

// Whether the cap leaves a helper free to run work.
bool helperFree() { return busyHelpers.load(std::memory_order_relaxed) < hardwareThreads() - 1; }

// Takes a place for a helper where the cap leaves one free; whether it got one.
bool takeHelper() {
    const size_t limit = hardwareThreads() - 1;
    size_t busy = busyHelpers.load(std::memory_order_relaxed);
    for (;;) {
        if (busy >= limit) return false;
        if (busyHelpers.compare_exchange_weak(busy, busy + 1, std::memory_order_acq_rel)) return true;
    }
}

void giveHelper() { busyHelpers.fetch_sub(1, std::memory_order_acq_rel); }

// Helper threads started once, as calls first need them, and parked between calls: starting
// threads for every call cost more than the work of a middle-sized one (a boolean of two 65k
// triangle meshes started about 50). A call posts copies of its work; a parked thread takes one
// copy at a time. Copies no thread has taken when the caller is done are withdrawn, so a call never
// waits for a thread to become free: only for those running its work. A call posts its copies
// whether or not helpers are free, and the posted calls take turns: a helper takes a copy of the
// call posted first, and that call goes behind the others. Calls nested side by side (both
// operands' edges, each spread over threads) then share the helpers as they come free, where a
// call that took every helper free when it came left its twin to run alone; and a helper that
// found no work left takes another call's at once. A helper out of work sleeps; a caller waiting
// for its copies spins a while before it sleeps (longer while a CallersAwake lives): a boolean
// posts work every few hundred microseconds, some eighty times for two spheres of 65k triangles
// each, and on a virtual machine waking a sleeping thread took some 300 microseconds. A spinning
// caller takes the lock only when it is free, and a thread that ran a copy takes it only to wake
// a caller asleep: seven threads queueing for the lock slept in turn.
class HelperThreads {
public:
    struct Job {
        const std::function<void()>* work;
        size_t unclaimed;            // copies no thread has taken yet
        std::atomic<size_t> running; // copies being run
        const Job* parent;           // the call whose work posted it, if any
    };
    // The call whose work the thread runs, if any (see finish).
    static inline thread_local const Job* current = nullptr;

    // Offers `job.unclaimed` copies of the job to the helper threads.
    void post(Job& job) {
        const std::unique_lock lock = lockSoon();
        start(job.unclaimed);
        if (threads_ == 0) {
            job.unclaimed = 0;
            return;
        }
        jobs_.push_back(&job);
        queued_.store(jobs_.size(), std::memory_order_relaxed);
        // One parked thread per copy: waking them all cost more than small jobs, most of them
        // finding nothing left to take.
        for (size_t i = 0; i < job.unclaimed; ++i) wake_.notify_one();
    }

    // Withdraws the copies not taken and waits until the taken ones have finished. Waiting, the
    // caller runs copies of the calls nested in its own: a call beside a longer one (the clean-up
    // of a boolean's result beside a check) would otherwise leave one core idle while the longer
    // one's calls spread over the helpers. Only those: their work is part of the call's own, so
    // the call still returns once that is done, and it takes no lock the caller holds (a helper
    // running it would then wait for the caller, which waits for it). A call beside the caller's,
    // or around it, may (the motion's normals are worked out under a lock, on threads, when a
    // task of the crossing search first asks for them).
    void finish(Job& job) {
        std::unique_lock lock = lockSoon();
        if (job.unclaimed > 0) {
            jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
            queued_.store(jobs_.size(), std::memory_order_relaxed);
            job.unclaimed = 0;
        }
        lock.unlock();
        auto finished = [&] { return job.running.load() == 0; };
        const auto patience = keepAwake() ? awakeSpinning : spinning;
        for (auto until = std::chrono::steady_clock::now() + patience;;) {
            if (finished()) return;
            if (queued_.load(std::memory_order_relaxed) > 0 && lock.try_lock()) {
                const auto kin = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job* j) {
                    while (j && j != &job) j = j->parent;
                    return j == &job;
                });
                if (kin != jobs_.end()) {
                    runCopy(lock, kin, false);
                    until = std::chrono::steady_clock::now() + patience;
                    continue;
                }
                lock.unlock();
            }
            if (std::chrono::steady_clock::now() >= until) break;
            std::this_thread::yield();
        }
        lock.lock();
        ++sleepers_;
        done_.wait(lock, finished);
        --sleepers_;
    }

private:
    // Starts threads until there are as many as helpers may run at once, or at least `wanted`
    // more than run now; one that cannot start leaves its copies to the others and the caller.
    void start(size_t wanted) {
        const size_t most = std::max<size_t>(machineCores(), 2) - 1;
        try {
            for (size_t i = 0; i < wanted && threads_ < most; ++i, ++threads_)
                std::thread([this] { serve(); }).detach();
        } catch (const std::system_error&) {}
    }

    void serve() {
        std::unique_lock lock(mutex_, std::defer_lock);
        bool warming = true;
        const auto offered = [&] { return queued_.load(std::memory_order_relaxed) > 0 && helperFree(); };
        for (;;) {
            // Out of work, a thread warms its heap a step at a time while none is offered
            // (warmThreadHeap), then sleeps until some is: threads spinning for work took cores
            // from the rest of the machine, and from the process's own work where it was pinned.
            while (warming && !offered()) warming = warmThreadHeap(std::max<size_t>(machineCores(), 2) - 1);
            lock.lock();
            wake_.wait(lock, [&] { return !jobs_.empty() && helperFree(); });
            if (!takeHelper()) {
                lock.unlock();
                continue;
            }
            runCopy(lock, jobs_.begin(), true);
        }
    }

    // Runs a copy of a posted call, which then goes behind the others; the lock held on entry, and
    // let go. A helper gives back its place when the copy is done.
    void runCopy(std::unique_lock<std::mutex>& lock, std::deque<Job*>::iterator posted, bool helper) {
        Job* job = *posted;
        jobs_.erase(posted);
        if (--job->unclaimed > 0) jobs_.push_back(job);
        queued_.store(jobs_.size(), std::memory_order_relaxed);
        job->running.fetch_add(1, std::memory_order_relaxed);
        lock.unlock();
        const Job* outer = std::exchange(current, job);
        (*job->work)(); // never throws: the work catches what its tasks throw
        current = outer;
        if (helper) giveHelper();
        // Nothing of the job is read once its last copy is done: its caller may have returned.
        // A caller counts itself asleep before it looks at `running` a last time, so it is seen.
        if (job->running.fetch_sub(1) == 1 && sleepers_.load() > 0) {
            lock.lock();
            done_.notify_all();
            lock.unlock();
        }
    }

    // The lock, taken by trying a while before waiting for it: it is held only for a few
    // operations at a time, and a thread that waits for it sleeps.
    std::unique_lock<std::mutex> lockSoon() {
        constexpr int tries = 64;
        std::unique_lock lock(mutex_, std::defer_lock);
        for (int i = 0; i < tries; ++i)
            if (lock.try_lock()) return lock;
        lock.lock();
        return lock;
    }

    static bool keepAwake() { return awakeScopes.load(std::memory_order_relaxed) > 0 && hardwareThreads() > 1; }

    // How long a caller waiting for its copies spins before it sleeps, and how long while a
    // CallersAwake lives.
    static constexpr std::chrono::microseconds spinning{200}, awakeSpinning{10'000};

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Job*> jobs_;
    std::atomic<size_t> queued_{0}; // jobs_.size(), read without the lock
    size_t threads_ = 0;
    std::atomic<size_t> sleepers_{0}; // callers asleep on done_
};

// Never destroyed: parked threads wait on it until the process ends.
HelperThreads& helperThreads() {
    static HelperThreads* const threads = new HelperThreads;
    return *threads;
}

} // namespace

void Cancellation::check() const {
    if (cancelled()) throw Cancelled();
}

namespace {
thread_local const Cancellation* currentCancel = nullptr;
}

CancellationScope::CancellationScope(const Cancellation* cancel) : outer_(std::exchange(currentCancel, cancel)) {}

CancellationScope::~CancellationScope() { currentCancel = outer_; }

const Cancellation* currentCancellation() noexcept { return currentCancel; }

CallersAwake::CallersAwake() { awakeScopes.fetch_add(1, std::memory_order_relaxed); }

CallersAwake::~CallersAwake() { awakeScopes.fetch_sub(1, std::memory_order_relaxed); }

size_t hardwareThreads() {
    const size_t cap = threadCap.load(std::memory_order_relaxed);
    return cap == 0 ? machineCores() : std::min(cap, machineCores());
}

void limitThreads(size_t threads) { threadCap.store(std::max<size_t>(threads, 1), std::memory_order_relaxed); }

void parallelForEach(size_t count, size_t threads, const std::function<void(size_t)>& task,
                     const Cancellation* cancel) {
    if (!cancel) cancel = currentCancel;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&]() noexcept {
        const CancellationScope scope(cancel);
        try {
            for (size_t i; !stop.load(std::memory_order_relaxed) && (i = next++) < count;) {
                checkCancelled(cancel);
                task(i);
            }
        } catch (...) {
            stop = true;
            const std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    const size_t helpers = count > 1 && threads > 1 && hardwareThreads() > 1 ? std::min(threads, count) - 1 : 0;
    if (helpers == 0) {
        work();
    } else {
        const std::function<void()> shared = work;
        HelperThreads::Job job{&shared, helpers, 0, nullptr};
        auto& current = HelperThreads::current;
        job.parent = current;
        const HelperThreads::Job* outer = std::exchange(current, &job);
        helperThreads().post(job);
        work();
        helperThreads().finish(job);
        current = outer;
    }
    if (failure) std::rethrow_exception(failure);
}

void parallelRanges(size_t count, size_t grain, const std::function<void(size_t, size_t)>& task,
                    const Cancellation* cancel) {
    grain = std::max<size_t>(grain, 1);
    if (!cancel) cancel = currentCancel;
    const size_t ranges = (count + grain - 1) / grain;
    if (ranges <= 1) { // nothing to spread: called here, as the work of small meshes often is
        if (count > 0) checkCancelled(cancel), task(0, count);
        return;
    }
    parallelForEach(
        ranges, hardwareThreads(), [&](size_t i) { task(i * grain, std::min(count, (i + 1) * grain)); }, cancel);
}

void parallelBoth(bool apart, const std::function<void()>& first, const std::function<void()>& second,
                  const Cancellation* cancel) {
    parallelForEach(
        2, apart ? 2 : 1, [&](size_t i) { i == 0 ? first() : second(); }, cancel);
}

} // namespace TolvaKernel
