// Blocks of memory aligned to huge pages.
#include "kernel/core/HugePagesInternal.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace TolvaKernel {
namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;

std::size_t wholeHugePages(std::size_t bytes) { return (bytes + hugePage - 1) & ~(hugePage - 1); }

} // namespace

#if defined(__linux__) && defined(MADV_HUGEPAGE)

void* mapHugePages(std::size_t bytes) noexcept {
    // Mapped a huge page larger than needed, the aligned part kept and the rest given back.
    const std::size_t length = wholeHugePages(bytes);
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

void unmapHugePages(void* block, std::size_t bytes) noexcept { munmap(block, wholeHugePages(bytes)); }

#else

void* mapHugePages(std::size_t bytes) noexcept { return std::aligned_alloc(hugePage, wholeHugePages(bytes)); }

void unmapHugePages(void* block, std::size_t) noexcept { std::free(block); }

#endif

} // namespace TolvaKernel
