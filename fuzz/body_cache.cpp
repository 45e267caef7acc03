// Body cache files come from outside: any bytes must end in a body or a KernelError.
#include "kernel/core/BodyCacheInternal.h"
#include "kernel/core/KernelError.h"
#include "kernel/core/Shape.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const TolvaKernel::Shape shape(TolvaKernel::decodeBodyCache(data, size));
        // What a reader does next with a cached body: its topology and measures.
        (void)shape.isValid();
        (void)shape.edgeCount();
        (void)shape.area();
        (void)shape.bounds();
    } catch (const TolvaKernel::KernelError&) {
    }
    return 0;
}
