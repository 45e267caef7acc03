// The cores the thread runner sizes itself by: a pinned process or one under a CPU quota gets no
// more helpers than it may run at once.
#include "kernel/core/CoresInternal.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <optional>
#include <string>

using namespace TolvaKernel;

TEST(Cores, QuotaTextGivesWholeCores) {
    const struct {
        const char* text;
        std::optional<size_t> cores;
    } cases[] = {
        {"max 100000\n", std::nullopt}, // no quota
        {"100000 100000\n", 1},
        {"150000 100000\n", 2}, // a part core rounds up
        {"50000 100000", 1},
        {"800000 100000", 8},
        {"200000 50000", 4},
        {"0 100000", std::nullopt},
        {"100000 0", std::nullopt},
        {"", std::nullopt},
        {"100000", std::nullopt},
        {"12x 100000", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(quotaCores(c.text), c.cores) << '"' << c.text << '"';
}

TEST(Cores, UnifiedCgroupIsTheZeroLine) {
    const struct {
        const char* text;
        std::optional<std::string> group;
    } cases[] = {
        {"0::/user.slice/session-2.scope\n", "/user.slice/session-2.scope"},
        {"0::/\n", "/"},
        {"4:memory:/job\n0::/job\n", "/job"},
        {"4:memory:/job\n1:cpu:/\n", std::nullopt}, // cgroup v1 only
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(unifiedCgroup(c.text), c.group) << '"' << c.text << '"';
}

TEST(Cores, UsableCoresAreTheFewestAllowed) {
    const struct {
        size_t machine, affinity;
        std::optional<size_t> quota;
        size_t cores;
    } cases[] = {
        {8, 8, std::nullopt, 8},
        {8, 1, std::nullopt, 1}, // pinned to one core
        {8, 4, 2, 2},
        {8, 2, 6, 2}, // the tighter of affinity and quota
        {8, 0, std::nullopt, 8},
        {8, 0, 3, 3},            // affinity unknown: the machine's
        {0, 0, std::nullopt, 1}, // nothing known: one
    };
    for (const auto& c : cases)
        EXPECT_EQ(usableCores(c.machine, c.affinity, c.quota), c.cores)
            << c.machine << " " << c.affinity << " " << c.quota.value_or(0);
}

// Pinned to one CPU, as `taskset -c N` pins a process, the system's answer is one core.
TEST(Cores, PinnedThreadSeesOneCore) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const size_t pinned = systemUsableCores();
    sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(pinned, 1u);
}
