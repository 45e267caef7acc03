#include "kernel/core/Parallel.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace TolvaKernel {

namespace {

// The machine's cores (at least 1), read once: the system reads them from a file at every ask,
// which cost more than a small job when asked at every call.
size_t machineCores() {
    static const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return cores;
}

// Helper threads running, shared by every call in the process: a call takes what the cap leaves
// free and gives it back when its helpers have finished, so nested calls never exceed the cap.
std::atomic<size_t> busyHelpers{0};
// The cap set by limitThreads, 0 for none.
std::atomic<size_t> threadCap{0};

// Takes up to `wanted` helpers from those the cap leaves free; how many it got.
size_t takeHelpers(size_t wanted) {
    const size_t limit = hardwareThreads() - 1;
    size_t busy = busyHelpers.load(std::memory_order_relaxed);
    for (;;) {
        const size_t got = busy < limit ? std::min(limit - busy, wanted) : 0;
        if (got == 0) return 0;
        if (busyHelpers.compare_exchange_weak(busy, busy + got, std::memory_order_acq_rel)) return got;
    }
}

void giveHelpers(size_t count) { busyHelpers.fetch_sub(count, std::memory_order_acq_rel); }

// Helper threads started once, as calls first need them, and parked between calls: starting
// threads for every call cost more than the work of a middle-sized one (a boolean of two 65k
// triangle meshes started about 50). A call posts copies of its work; a parked thread takes one
// copy at a time. Copies no thread has taken when the caller is done are withdrawn, so a call never
// waits for a thread to become free: only for those running its work.
class HelperThreads {
public:
    struct Job {
        const std::function<void()>* work;
        size_t unclaimed; // copies no thread has taken yet
        size_t running;   // copies being run
    };

    // Offers `job.unclaimed` copies of the job to the helper threads.
    void post(Job& job) {
        const std::lock_guard lock(mutex_);
        start(job.unclaimed);
        if (threads_ == 0) {
            job.unclaimed = 0;
            return;
        }
        jobs_.push_back(&job);
        // One parked thread per copy: waking them all cost more than small jobs, most of them
        // finding nothing left to take.
        for (size_t i = 0; i < job.unclaimed; ++i) wake_.notify_one();
    }

    // Withdraws the copies not taken and waits until the taken ones have finished.
    void finish(Job& job) {
        std::unique_lock lock(mutex_);
        if (job.unclaimed > 0) {
            jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
            job.unclaimed = 0;
        }
        done_.wait(lock, [&] { return job.running == 0; });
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
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return !jobs_.empty(); });
            Job* job = jobs_.front();
            if (--job->unclaimed == 0) jobs_.pop_front();
            ++job->running;
            lock.unlock();
            (*job->work)(); // never throws: the work catches what its tasks throw
            lock.lock();
            if (--job->running == 0 && job->unclaimed == 0) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Job*> jobs_;
    size_t threads_ = 0;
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

size_t hardwareThreads() {
    const size_t cap = threadCap.load(std::memory_order_relaxed);
    return cap == 0 ? machineCores() : std::min(cap, machineCores());
}

void limitThreads(size_t threads) { threadCap.store(std::max<size_t>(threads, 1), std::memory_order_relaxed); }

void parallelFor(size_t count, size_t threads, const std::function<void(size_t)>& task, const Cancellation* cancel) {
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&]() noexcept {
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
    const size_t helpers = count > 1 && threads > 1 ? takeHelpers(std::min(threads, count) - 1) : 0;
    if (helpers == 0) {
        work();
    } else {
        const std::function<void()> shared = work;
        HelperThreads::Job job{&shared, helpers, 0};
        helperThreads().post(job);
        work();
        helperThreads().finish(job);
        giveHelpers(helpers);
    }
    if (failure) std::rethrow_exception(failure);
}

void parallelChunks(size_t count, size_t grain, const std::function<void(size_t, size_t)>& task,
                    const Cancellation* cancel) {
    grain = std::max<size_t>(grain, 1);
    const size_t ranges = (count + grain - 1) / grain;
    if (ranges <= 1) { // nothing to spread: called here, as the work of small meshes often is
        if (count > 0) checkCancelled(cancel), task(0, count);
        return;
    }
    parallelFor(
        ranges, hardwareThreads(), [&](size_t i) { task(i * grain, std::min(count, (i + 1) * grain)); }, cancel);
}

void parallelInvoke(bool apart, const std::function<void()>& first, const std::function<void()>& second,
                    const Cancellation* cancel) {
    parallelFor(
        2, apart ? 2 : 1, [&](size_t i) { i == 0 ? first() : second(); }, cancel);
}

} // namespace TolvaKernel
