// Blocks of memory aligned to huge pages, and how much freed memory the process keeps.
//
// A boolean on large meshes fills arrays of a few hundred megabytes in all and frees them at its
// end. Memory handed back to the system costs a fault per page when the next boolean touches it
// again (a third of such a boolean's time went there), so the process keeps up to keptFreeMemory
// of freed memory for the next arrays, in two stores: the largest arrays' blocks of huge pages
// and the top of the heap, which serves every other array up to largestHeapArray. Each store has
// its own share of the one limit. Blocks beyond a first share of theirs have their pages marked
// free, so the system can still take them where it needs memory. The helper threads' heaps are
// warmed while the threads wait for work (warmThreadHeap).
#include "kernel/core/HugePagesInternal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace TolvaKernel {
namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;

// Freed memory kept at most: enough for the arrays of a boolean on a million triangles.
constexpr std::size_t keptFreeMemory = std::size_t(1) << 30;
// The share of it kept as blocks of huge pages; the rest is kept at the top of the heap.
constexpr std::size_t keptBlockMemory = keptFreeMemory / 2;
constexpr std::size_t keptHeapMemory = keptFreeMemory - keptBlockMemory;
// The blocks kept as they are, their pages neither marked free nor handed back: enough for the
// arrays of a boolean on a few hundred thousand triangles. Marking a block's pages free flushes
// the address translations of every thread of the process (a tenth of a millisecond with the
// helpers at work), which such a boolean would pay for each of its arrays.
constexpr std::size_t keptAsTheyAre = std::size_t(128) << 20;
// Arrays up to this size come from the heap instead of maps of their own (the largest the heap
// takes), so that their memory is kept too.
constexpr int largestHeapArray = 32 << 20;
// The heap memory the helper threads warm, in all, and each at most: as much as a boolean of two
// meshes of a hundred thousand triangles holds on one thread at once. On many cores each thread
// holds less of a boolean's work.
constexpr std::size_t warmedHeapMemory = std::size_t(64) << 20, warmedPerThread = std::size_t(8) << 20;
// A step of a helper's warming: a few faults, done between looks for work.
constexpr std::size_t warmingStep = std::size_t(64) << 10, smallPage = 4096;

std::size_t wholeHugePages(std::size_t bytes) { return (bytes + hugePage - 1) & ~(hugePage - 1); }

} // namespace

#if defined(__linux__) && defined(MADV_HUGEPAGE)

namespace {

// Blocks given back, kept for the next ones of their length: the next boolean of a like size maps
// the same arrays again, and a kept block costs neither faults nor clearing. Those marked free
// have their pages go back to the system where it needs memory. Never destroyed: arrays may
// outlive statics.
struct KeptBlocks {
    struct Block {
        std::size_t length;
        void* at;
        bool asItIs; // not marked free
    };
    std::mutex mutex;
    std::vector<Block> blocks;
    std::size_t bytes = 0, bytesAsTheyAre = 0;
};
KeptBlocks& kept() {
    static KeptBlocks* blocks = new KeptBlocks;
    return *blocks;
}

// A kept block of `length`, taken out of the store (one kept as it is first); nothing where none
// is kept.
void* keptBlock(std::size_t length) noexcept {
    KeptBlocks& k = kept();
    const std::lock_guard lock(k.mutex);
    auto it =
        std::find_if(k.blocks.begin(), k.blocks.end(), [&](const auto& b) { return b.length == length && b.asItIs; });
    if (it == k.blocks.end())
        it = std::find_if(k.blocks.begin(), k.blocks.end(), [&](const auto& b) { return b.length == length; });
    if (it == k.blocks.end()) return nullptr;
    void* block = it->at;
    k.bytes -= length;
    if (it->asItIs) k.bytesAsTheyAre -= length;
    *it = k.blocks.back();
    k.blocks.pop_back();
    return block;
}

// Keeps a block given back where there is room, as it is within keptAsTheyAre; whether it did.
bool keep(void* block, std::size_t length) noexcept {
    KeptBlocks& k = kept();
    const std::lock_guard lock(k.mutex);
    const bool asItIs = k.bytesAsTheyAre + length <= keptAsTheyAre;
    if (k.bytes + length > keptBlockMemory || (!asItIs && madvise(block, length, MADV_FREE) != 0)) return false;
    try {
        k.blocks.push_back({length, block, asItIs});
    } catch (const std::bad_alloc&) {
        return false;
    }
    k.bytes += length;
    if (asItIs) k.bytesAsTheyAre += length;
    return true;
}

// Without these settings the heap maps arrays from 128 KiB on afresh and hands back the free memory
// at its top from 128 KiB on.
[[maybe_unused]] const bool heapKept = [] {
    mallopt(M_MMAP_THRESHOLD, largestHeapArray);
    mallopt(M_TRIM_THRESHOLD, int(keptHeapMemory));
    return true;
}();

} // namespace

void* mapHugePages(std::size_t bytes) noexcept {
    const std::size_t length = wholeHugePages(bytes);
    if (void* block = keptBlock(length)) return block;
    // Mapped a huge page larger than needed, the aligned part kept and the rest given back.
    void* mapped = mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto base = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (base + hugePage - 1) & ~std::uintptr_t(hugePage - 1);
    if (aligned > base) munmap(mapped, aligned - base);
    if (const std::uintptr_t end = base + length + hugePage; end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE); // a hint: without, small pages
    return reinterpret_cast<void*>(aligned);
}

void unmapHugePages(void* block, std::size_t bytes) noexcept {
    const std::size_t length = wholeHugePages(bytes);
    if (!keep(block, length)) munmap(block, length);
}

bool warmThreadHeap(std::size_t threads) noexcept {
    thread_local std::size_t warmed = 0;
    const std::size_t share = std::min(warmedPerThread, warmedHeapMemory / std::max<std::size_t>(threads, 1));
    if (warmed >= share) return false;
    // The block of the steps before was freed at the top of the heap and, as a rule, comes back as
    // the start of this one: its pages are written again, which costs no fault. Written through
    // volatile, so that the block is not left out as unused.
    const std::size_t bytes = std::min(share, warmed + warmingStep);
    auto* block = static_cast<volatile char*>(std::malloc(bytes));
    if (!block) return false;
    for (std::size_t i = 0; i < bytes; i += smallPage) block[i] = 0;
    std::free(const_cast<char*>(block));
    warmed = bytes;
    return warmed < share;
}

#else

void* mapHugePages(std::size_t bytes) noexcept { return std::aligned_alloc(hugePage, wholeHugePages(bytes)); }

void unmapHugePages(void* block, std::size_t) noexcept { std::free(block); }

bool warmThreadHeap(std::size_t) noexcept { return false; }

#endif

} // namespace TolvaKernel
