// How the process's allocator keeps the memory of large arrays. A boolean on a large mesh builds
// arrays of tens of megabytes in every phase and frees them at its end. By default the allocator
// maps each such array afresh and hands it back to the system when it is freed, so the first
// touch of every page costs a fault in the system: a third of a large boolean's time went there.
// Kept in the heap, the pages of freed arrays serve the next ones.
#include <malloc.h>

namespace TolvaKernel {
namespace {

// Arrays up to this size come from the heap instead of maps of their own: the largest the
// allocator takes.
constexpr int largestHeapArray = 32 << 20;
// Free memory at the top of the heap kept for the next arrays rather than handed back: enough
// for the arrays of a boolean on a million triangles.
constexpr int keptFreeMemory = 1 << 30;

[[maybe_unused]] const bool heapKept = [] {
    mallopt(M_MMAP_THRESHOLD, largestHeapArray);
    mallopt(M_TRIM_THRESHOLD, keptFreeMemory);
    return true;
}();

} // namespace
} // namespace TolvaKernel
