// Feeds arbitrary bytes to the STL reader, binary and text alike.
#include <cstddef>
#include <cstdint>

#include "core/exchange/MeshFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        TolvaCore::MeshFile::stl(std::span<const uint8_t>(data, size));
    } catch (const TolvaCore::MeshFile::Failure&) {
    }
    return 0;
}
