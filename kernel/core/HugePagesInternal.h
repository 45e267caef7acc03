#pragma once
// Large arrays backed by huge pages. Each fresh page of memory costs a fault when it is first
// touched; for arrays of many megabytes, such as a boolean of meshes with a million triangles
// fills, those faults can cost more than the work done in the memory. A huge page takes one fault
// for 2 MiB.
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace TolvaKernel {

/// Asks the system to back [data, data + bytes) by huge pages where it is first touched, for
/// memory about to be filled. Only a hint: pages already touched stay as they are, and nothing
/// changes where the system keeps no huge pages.
inline void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    if (bytes < 2 * hugePage) return; // below that, few huge pages fit the range
    // A large block of its own starts at a huge page with the allocator's header: from there on,
    // every whole huge page of the block can be backed.
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data) & ~std::uintptr_t(hugePage - 1);
    madvise(reinterpret_cast<void*>(begin), reinterpret_cast<std::uintptr_t>(data) + bytes - begin, MADV_HUGEPAGE);
#else
    (void)data, (void)bytes;
#endif
}

/// Reserves room for `n` elements, to be backed by huge pages where that is large.
template <class T>
void reserveLarge(std::vector<T>& v, std::size_t n) {
    v.reserve(n);
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

} // namespace TolvaKernel
