// Feeds arbitrary bytes to the zip reader: it must either list entries or refuse with its error.
#include <cstddef>
#include <cstdint>

#include "core/exchange/Zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        TolvaCore::Zip::read({data, size});
    } catch (const TolvaCore::MeshFile::Failure&) {
    }
    return 0;
}
