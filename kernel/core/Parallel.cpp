#include "kernel/core/Parallel.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace TolvaKernel {

namespace {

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

} // namespace

void Cancellation::check() const {
    if (cancelled()) throw Cancelled();
}

size_t hardwareThreads() {
    static const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t cap = threadCap.load(std::memory_order_relaxed);
    return cap == 0 ? cores : std::min(cap, cores);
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
    std::vector<std::thread> pool;
    try {
        pool.reserve(helpers);
        for (size_t i = 0; i < helpers; ++i) pool.emplace_back(work);
    } catch (...) {
        // A thread that could not start (or no room to list it): the others, the caller among
        // them, take its tasks.
    }
    giveHelpers(helpers - pool.size());
    work();
    for (std::thread& t : pool) t.join();
    giveHelpers(pool.size());
    if (failure) std::rethrow_exception(failure);
}

void parallelChunks(size_t count, size_t grain, const std::function<void(size_t, size_t)>& task,
                    const Cancellation* cancel) {
    grain = std::max<size_t>(grain, 1);
    const size_t ranges = (count + grain - 1) / grain;
    parallelFor(
        ranges, hardwareThreads(), [&](size_t i) { task(i * grain, std::min(count, (i + 1) * grain)); }, cancel);
}

void parallelInvoke(bool apart, const std::function<void()>& first, const std::function<void()>& second,
                    const Cancellation* cancel) {
    parallelFor(
        2, apart ? 2 : 1, [&](size_t i) { i == 0 ? first() : second(); }, cancel);
}

} // namespace TolvaKernel
