// Feeds the 3MF reader: a zip archive as it stands, anything else as the model part of a package,
// so that the fuzzer reaches the model parser without having to forge archives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/exchange/MeshFile.h"
#include "core/exchange/Zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace TolvaCore;
    try {
        if (std::string_view(reinterpret_cast<const char*>(data), size).starts_with("PK")) {
            MeshFile::threeMF(std::span<const uint8_t>(data, size));
        } else {
            MeshFile::threeMF(Zip::write({{"3D/3dmodel.model", std::vector<uint8_t>(data, data + size)}}));
        }
    } catch (const MeshFile::Failure&) {
    }
    return 0;
}
