// The kernel's thread runner: failures come back to the caller after every thread finished,
// nested calls stay within the cap, and a cancellation stops the work; and sets united on threads.
#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/Parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

using namespace TolvaKernel;

namespace {

// Counts the tasks running at once and the most seen.
struct Occupancy {
    std::atomic<int> now{0}, most{0};
    void enter() {
        const int n = ++now;
        for (int m = most.load(); n > m && !most.compare_exchange_weak(m, n);) {}
    }
    void leave() { --now; }
};

TEST(Parallel, RunsEveryTaskOnce) {
    std::vector<std::atomic<int>> runs(1000);
    parallelFor(runs.size(), hardwareThreads(), [&](size_t i) { ++runs[i]; });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
}

TEST(Parallel, ChunksCoverEveryItemOnceInRangesOfTheGrain) {
    for (const size_t count : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(1000)}) {
        std::vector<std::atomic<int>> runs(count);
        std::atomic<int> misplaced{0};
        parallelChunks(count, 8, [&](size_t begin, size_t end) {
            // Every range starts on the grain and is full but for the last.
            misplaced += begin % 8 != 0 || begin >= end || (end - begin != 8 && end != count);
            for (size_t i = begin; i < end; ++i) ++runs[i];
        });
        EXPECT_EQ(misplaced.load(), 0) << count;
        for (const auto& r : runs) EXPECT_EQ(r.load(), 1) << count;
    }
}

TEST(Parallel, FailureComesBackAfterEveryTaskFinished) {
    std::atomic<int> started{0}, finished{0};
    auto task = [&](size_t i) {
        ++started;
        if (i == 3) throw std::length_error("task 3");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++finished;
    };
    try {
        parallelFor(64, hardwareThreads(), task);
        FAIL() << "the failure was lost";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "task 3");
        // Nothing still runs once the caller sees the failure, and no task starts after it.
        EXPECT_EQ(finished.load(), started.load() - 1);
        EXPECT_LT(started.load(), 64);
    }
}

// Helper threads outlive the calls: a call whose work is done before a helper took it must take
// its offer back, and one whose helper runs must wait for it, or a helper would run a finished
// call's work. Many short calls, nested in some, meet both, with the callers left to sleep
// while they wait and kept spinning.
TEST(Parallel, ShortCallsOneAfterAnotherRunEachTaskOnce) {
    for (const bool awake : {false, true}) {
        std::optional<CallersAwake> spinning;
        if (awake) spinning.emplace();
        std::atomic<int> wrong{0};
        for (int call = 0; call < 2000; ++call) {
            std::array<std::atomic<int>, 3> runs{};
            parallelFor(runs.size(), hardwareThreads(), [&](size_t i) {
                if (call % 4 == 0) parallelFor(2, hardwareThreads(), [](size_t) {});
                ++runs[i];
            });
            for (const auto& r : runs) wrong += r.load() != 1;
        }
        EXPECT_EQ(wrong.load(), 0) << "helpers kept awake: " << awake;
    }
}

// A caller whose own work is done waits for a helper's; once it has spun a while it sleeps, and
// the helper that finishes must wake it (a missed wake hangs here).
TEST(Parallel, CallerAsleepIsWokenWhenTheHelperFinishes) {
    if (hardwareThreads() < 2) GTEST_SKIP() << "one core: no helper to wait for";
    for (int call = 0; call < 20; ++call) {
        std::atomic<bool> helperStarted{false};
        std::atomic<int> ran{0};
        parallelInvoke(
            true,
            [&] {
                while (!helperStarted) std::this_thread::yield();
                ++ran;
            },
            [&] {
                helperStarted = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(call % 2 == 0 ? 3 : 0));
                ++ran;
            });
        EXPECT_EQ(ran.load(), 2);
    }
}

TEST(Parallel, NestedCallsStayWithinTheCores) {
    Occupancy threads;
    parallelFor(8, hardwareThreads(), [&](size_t) {
        parallelFor(8, hardwareThreads(), [&](size_t) {
            threads.enter();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            threads.leave();
        });
    });
    EXPECT_LE(threads.most.load(), int(hardwareThreads()));
}

// A caller whose own share is done runs the calls nested in its call's other copies while it
// waits: with one helper, busy with the long copy, no other thread would. Which thread takes which
// copy is a matter of timing: the caller's copy waits a while for the helper to take the other.
TEST(Parallel, WaitingCallerRunsTheCallsNestedInItsCall) {
    const size_t cores = hardwareThreads();
    if (cores < 2) GTEST_SKIP() << "one core";
    limitThreads(2);
    const CallersAwake awake;
    const std::thread::id caller = std::this_thread::get_id();
    bool nested = false, callerHelped = false;
    for (int attempt = 0; attempt < 50 && !callerHelped; ++attempt) {
        std::atomic<bool> helperNested{false}, helped{false};
        parallelFor(2, 2, [&](size_t) {
            if (std::this_thread::get_id() == caller) {
                // Kept a while, so that the helper takes the other copy.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
                while (!helperNested && std::chrono::steady_clock::now() < until) std::this_thread::yield();
                return;
            }
            helperNested = true;
            parallelFor(32, 2, [&](size_t) {
                if (std::this_thread::get_id() == caller) helped = true;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            });
        });
        nested = nested || helperNested, callerHelped = helped;
    }
    limitThreads(cores);
    if (!nested) GTEST_SKIP() << "the helper never took a copy";
    EXPECT_TRUE(callerHelped);
}

// Work done once under a lock, on threads, for whichever task first asks for it (the motion's
// normals that tasks of a boolean's crossing search ask for): waiting for that work's helpers, the
// thread holding the lock must not take up tasks of a call beside it (here one whose tasks ask for
// the lock too), which would wait for the lock it holds. Timing decides whether a helper takes
// part of the work and leaves the holder waiting, so a few rounds are tried.
TEST(Parallel, WaitingUnderALockTakesNoTaskOfTheCallsBeside) {
    const size_t cores = hardwareThreads();
    if (cores < 3) GTEST_SKIP() << "too few cores for a helper beside each side";
    limitThreads(3);
    const CallersAwake awake;
    std::mutex mutex;
    std::atomic<std::thread::id> holder{};
    std::atomic<bool> reentered{false};
    for (int round = 0; round < 20 && !reentered; ++round) {
        std::atomic<bool> done{false};
        auto askForWork = [&] {
            if (holder.load() == std::this_thread::get_id()) {
                reentered = true;
                return;
            }
            const std::lock_guard lock(mutex);
            holder = std::this_thread::get_id();
            if (!done) parallelFor(32, 8, [&](size_t) { std::this_thread::sleep_for(std::chrono::microseconds(50)); });
            done = true;
            holder = std::thread::id();
        };
        parallelInvoke(true, askForWork, [&] { parallelFor(64, 8, [&](size_t) { askForWork(); }); });
    }
    limitThreads(cores);
    EXPECT_FALSE(reentered.load());
}

// Two calls spread over threads side by side both get helpers, whichever posted first: a call
// that took every helper free when it came once left the other to run alone.
TEST(Parallel, CallsSideBySideShareTheHelpers) {
    if (hardwareThreads() < 4) GTEST_SKIP() << "too few cores for two calls to share";
    struct Seen {
        std::mutex mutex;
        std::set<std::thread::id> threads;
    } first, second;
    auto spread = [](Seen& seen) {
        parallelFor(16, hardwareThreads(), [&](size_t) {
            {
                const std::lock_guard lock(seen.mutex);
                seen.threads.insert(std::this_thread::get_id());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
    };
    parallelInvoke(
        true, [&] { spread(first); }, [&] { spread(second); });
    EXPECT_GT(first.threads.size(), 1u);
    EXPECT_GT(second.threads.size(), 1u);
}

TEST(Parallel, CancelledWorkStopsBetweenTasks) {
    Cancellation cancel;
    std::atomic<int> ran{0};
    EXPECT_THROW(parallelFor(
                     1000, hardwareThreads(),
                     [&](size_t) {
                         ++ran;
                         cancel.cancel();
                     },
                     &cancel),
                 Cancelled);
    EXPECT_LE(ran.load(), int(hardwareThreads()));
}

TEST(Parallel, SideBySideRunsBothAndReportsEither) {
    bool first = false, second = false;
    parallelInvoke(
        true, [&] { first = true; }, [&] { second = true; });
    EXPECT_TRUE(first && second);
    EXPECT_THROW(parallelInvoke(
                     true, [] {}, [] { throw std::length_error("second"); }),
                 std::length_error);
}

TEST(Parallel, CapOfOneKeepsWorkOnTheCaller) {
    const size_t cores = hardwareThreads();
    limitThreads(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    parallelFor(64, 8, [&](size_t) { elsewhere += std::this_thread::get_id() != caller; });
    parallelInvoke(
        true, [&] { elsewhere += std::this_thread::get_id() != caller; },
        [&] { elsewhere += std::this_thread::get_id() != caller; });
    EXPECT_EQ(hardwareThreads(), 1u);
    limitThreads(cores);
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(hardwareThreads(), cores);
}

} // namespace

// Sets united from several threads at once come out as one thread unites them: every member's
// root, the smallest of its set, the same. Long chains (members linked in falling order), links
// among a few members, whose roots every thread links at once, and random links between ranges;
// races are a matter of timing, so several rounds, each on fresh sets.
TEST(Parallel, SetsUnitedOnThreadsComeOutAsOnOne) {
    constexpr uint32_t n = 200000, few = 2000;
    std::vector<std::pair<uint32_t, uint32_t>> links;
    for (uint32_t i = n - 1; i > n / 2; --i) links.push_back({i, i - 1});
    uint64_t state = 12345;
    auto next = [&](uint32_t below) {
        return uint32_t((state = state * 6364136223846793005ull + 1442695040888963407ull) >> 33) % below;
    };
    for (uint32_t i = 0; i < n; ++i) links.push_back({next(n), next(n)}), links.push_back({next(few), next(few)});
    SmallestRootSets<uint32_t> one(n);
    for (const auto& [a, b] : links) one.unite(a, b);
    for (int round = 0; round < 8; ++round) {
        SmallestRootSets<uint32_t> shared(n);
        parallelChunks(links.size(), 4096, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) shared.uniteShared(links[i].first, links[i].second);
        });
        for (uint32_t v = 0; v < n; ++v) ASSERT_EQ(shared.root(v), one.root(v)) << "round " << round << ", " << v;
    }
}
