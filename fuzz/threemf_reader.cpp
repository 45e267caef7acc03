// Feeds the 3MF reader: a zip archive as it stands, anything else as the model part of a package,
// so that the fuzzer reaches the model parser without having to forge archives. The result is
// whole triangles of finite coordinates, or a failure sentence.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/exchange/MeshFile.h"
#include "core/exchange/Zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace TolvaCore;
    try {
        const auto list =
            std::string_view(reinterpret_cast<const char*>(data), size).starts_with("PK")
                ? MeshFile::threeMF(std::span<const uint8_t>(data, size))
                : MeshFile::threeMF(Zip::write({{"3D/3dmodel.model", std::vector<uint8_t>(data, data + size)}}));
        if (list.size() % 9 != 0) std::abort();
        for (float v : list)
            if (!std::isfinite(v)) std::abort();
    } catch (const MeshFile::Failure& failure) {
        const std::string_view text = failure.what();
        if (text.empty() || text.back() != '.') std::abort();
    }
    return 0;
}
