// Feeds arbitrary bytes to the zip reader: it must either list entries or refuse with its
// sentence. What it lists writes back to an archive that reads as the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/exchange/Zip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace TolvaCore;
    try {
        const auto entries = Zip::read({data, size});
        std::vector<Zip::Entry> list;
        for (const auto& [name, bytes] : entries) list.push_back({name, bytes});
        if (Zip::read(Zip::write(list)) != entries) std::abort();
    } catch (const MeshFile::Failure& failure) {
        const std::string_view text = failure.what();
        if (text.empty() || text.back() != '.') std::abort();
    }
    return 0;
}
