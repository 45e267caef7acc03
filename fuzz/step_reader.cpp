// Feeds arbitrary bytes to the STEP reader: the result is closed solids of finite points whose
// triangles index their points, or a KernelError with a sentence.
#include "kernel/core/KernelError.h"
#include "kernel/step/StepReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace TolvaKernel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        for (const auto& solid : StepReader::read({data, size}, Tolerance::standard())) {
            const Body& b = solid.body;
            if (b.tris.empty() || b.tris.size() % 3 != 0 || b.triFace.size() * 3 != b.tris.size()) std::abort();
            for (const std::uint32_t i : b.tris)
                if (i >= b.points.size()) std::abort();
            for (const std::uint32_t f : b.triFace)
                if (f >= b.faces.size()) std::abort();
            for (const Vec3& p : b.points)
                if (!isFinite(p)) std::abort();
        }
    } catch (const KernelError& e) {
        if (e.message.empty()) std::abort();
    }
    return 0;
}
