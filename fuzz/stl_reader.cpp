// Feeds arbitrary bytes to the STL reader, binary and text alike: whole triangles of finite
// coordinates, or a failure sentence.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/exchange/MeshFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const auto list = TolvaCore::MeshFile::stl(std::span<const uint8_t>(data, size));
        if (list.size() % 9 != 0) std::abort();
        for (float v : list)
            if (!std::isfinite(v)) std::abort();
    } catch (const TolvaCore::MeshFile::Failure& failure) {
        const std::string_view text = failure.what();
        if (text.empty() || text.back() != '.') std::abort();
    }
    return 0;
}
