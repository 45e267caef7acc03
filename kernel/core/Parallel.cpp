#include "kernel/core/Parallel.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace TolvaKernel {

namespace {

// Helper threads free to start, shared by every call in the process: a call takes what it may
// use and gives it back when its helpers have finished, so nested calls never exceed the cores.
std::atomic<size_t>& freeHelpers() {
    static std::atomic<size_t> count{hardwareThreads() - 1};
    return count;
}

// Takes up to `wanted` helpers from the free ones; how many it got.
size_t takeHelpers(size_t wanted) {
    std::atomic<size_t>& pool = freeHelpers();
    size_t free = pool.load(std::memory_order_relaxed);
    for (;;) {
        const size_t got = std::min(free, wanted);
        if (got == 0) return 0;
        if (pool.compare_exchange_weak(free, free - got, std::memory_order_acq_rel)) return got;
    }
}

void giveHelpers(size_t count) { freeHelpers().fetch_add(count, std::memory_order_acq_rel); }

} // namespace

void Cancellation::check() const {
    if (cancelled()) throw Cancelled();
}

size_t hardwareThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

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

void parallelInvoke(bool apart, const std::function<void()>& first, const std::function<void()>& second,
                    const Cancellation* cancel) {
    parallelFor(
        2, apart ? 2 : 1, [&](size_t i) { i == 0 ? first() : second(); }, cancel);
}

} // namespace TolvaKernel
