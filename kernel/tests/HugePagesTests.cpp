#include "kernel/core/HugePagesInternal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace TolvaKernel;

// A large array grows from the usual heap into blocks of its own and shrinks back, keeping its
// values; a block of its own starts at a huge page, or no huge page would back its first part.
TEST(HugePages, LargeArrayKeepsItsValuesAcrossBlocks) {
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    LargeVector<uint64_t> values;
    const std::size_t count = 3 * hugePageBlock / sizeof(uint64_t) + 5; // past the size of a block of its own
    for (uint64_t i = 0; i < count; ++i) values.push_back(i * 7);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % hugePage, 0u);
    values.resize(100);
    values.shrink_to_fit(); // back on the heap
    values.push_back(1);
    for (uint64_t i = 0; i < 100; ++i) ASSERT_EQ(values[i], i * 7);
    EXPECT_EQ(values.back(), 1u);
}

// Blocks given back are kept for the whole process: an array made on one thread takes a block
// an array of its length gave back on another, whose pages are already in, instead of faulting in
// pages of its own (on a virtual machine, ten microseconds each).
TEST(HugePages, BlockGivenBackOnOneThreadServesTheNextOnAnother) {
    const std::size_t count = (3 << 20) / sizeof(uint64_t) + 1; // a block of four megabytes
    std::thread([&] { LargeVector<uint64_t> values(count, 1); }).join();
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const LargeVector<uint64_t> values(count, 2);
    getrusage(RUSAGE_THREAD, &after);
    // A fresh block faults in each of its pages as it is filled (two where huge pages back it).
    EXPECT_LT(after.ru_minflt - before.ru_minflt, 2);
    EXPECT_EQ(values.back(), 2u);
}

// A thread's heap warmed as it starts serves the arrays made on it later without faulting their
// pages in: every helper thread holds some of each boolean's arrays, and without, a thread handed
// more than it ever held faulted in the difference.
TEST(HugePages, WarmedThreadHeapServesLaterArraysWithoutFaults) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's heap keeps its memory its own way";
#endif
    constexpr std::size_t bytes = std::size_t(4) << 20, page = 4096; // within a thread's warmed share
    long faults = 0;
    std::thread([&] {
        while (warmThreadHeap(1)) {}
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        {
            std::vector<char> first(bytes / 2, 1), second(bytes / 2, 2);
            EXPECT_EQ(first[page] + second[page], 3);
        }
        getrusage(RUSAGE_THREAD, &after);
        faults = after.ru_minflt - before.ru_minflt;
    }).join();
    // Unwarmed, the two arrays fault in a thousand pages.
    EXPECT_LT(faults, 16);
}
