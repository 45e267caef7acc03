#pragma once
// Large arrays backed by huge pages. Each fresh page of memory costs a fault when it is first
// touched; for arrays of many megabytes, such as a boolean of meshes with a million triangles
// fills, those faults can cost more than the work done in the memory. A huge page takes one fault
// for 2 MiB, but only where a block is aligned to it, which the usual heap does not do.
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace TolvaKernel {

/// Blocks from this size on are mapped on their own, backed by huge pages where the system has
/// them. A block freed is kept for the next of its length, by whichever thread asks, up to a
/// bound; beyond a first share of it, its pages marked free for the system to take back where it
/// needs memory. Smaller arrays come from the heap, whose helper threads keep memory of their own:
/// each would fault its own pages in for the arrays the others already have.
inline constexpr std::size_t hugePageBlock = std::size_t(1) << 20;

/// A block of `bytes` (at least hugePageBlock) aligned to huge pages; nothing where the system
/// has no memory left.
void* mapHugePages(std::size_t bytes) noexcept;
/// Gives back a block of mapHugePages.
void unmapHugePages(void* block, std::size_t bytes) noexcept;

/// Faults in the next step of the calling thread's share of warmedHeapMemory (the whole divided
/// among `threads` helpers) in its heap, then frees it there, where the heap keeps it; whether
/// some is left. Each thread's heap grows by the arrays made on it, and work lands on whichever
/// thread is free: a thread handed more than it ever held faults the difference in afresh, a page
/// at a time (a tenth of a boolean of two 65k triangle spheres on all cores). Helpers warm their
/// heaps step by step while they wait for work: all at once as they start, seven threads took 40
/// ms, and the first calls ran without them.
bool warmThreadHeap(std::size_t threads) noexcept;

/// An allocator for large arrays: blocks from hugePageBlock on come from mapHugePages, smaller
/// ones from the usual heap.
template <class T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n * sizeof(T) < hugePageBlock) return std::allocator<T>().allocate(n);
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        if (void* block = mapHugePages(n * sizeof(T))) return static_cast<T*>(block);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < hugePageBlock)
            std::allocator<T>().deallocate(p, n);
        else
            unmapHugePages(p, n * sizeof(T));
    }
    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }
};

/// A vector for arrays that may hold many megabytes.
template <class T>
using LargeVector = std::vector<T, HugePageAllocator<T>>;

} // namespace TolvaKernel
