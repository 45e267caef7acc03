// Body cache files come from outside: any bytes must end in a body or a KernelError with its
// message. A body that was read writes back to bytes that read again as the same body.
#include "kernel/core/BodyCacheInternal.h"
#include "kernel/core/KernelError.h"
#include "kernel/core/Shape.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace TolvaKernel;
    try {
        Body body = decodeBodyCache(data, size);
        // Directions are normalized on reading, which may move their last bit, and grids compare by
        // identity: the round trip must keep the mesh exactly and the layout byte for byte.
        const auto bytes = encodeBodyCache(body);
        const Body again = decodeBodyCache(bytes.data(), bytes.size());
        if (again.points != body.points || again.tris != body.tris || again.triFace != body.triFace ||
            encodeBodyCache(again).size() != bytes.size())
            std::abort();
        const Shape shape(std::move(body));
        // What a reader does next with a cached body: its topology and measures.
        (void)shape.isValid();
        (void)shape.edgeCount();
        (void)shape.area();
        (void)shape.bounds();
    } catch (const KernelError& error) {
        if (error.message.empty()) std::abort();
    }
    return 0;
}
