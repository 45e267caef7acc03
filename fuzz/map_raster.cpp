// Any bytes read as a map file (the first byte picks the extension) give a whole raster or a
// failure sentence.
#include "core/maps/MapRaster.h"

#include <vector>

#include <algorithm>
#include <cstdlib>
#include <string_view>

// Elevation files are read at full size, up to 300,000,000 samples (2.4 GB): a header alone can
// ask for that much, so the memory limits are raised above it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static char rss[] = "-rss_limit_mb=6144", malloc[] = "-malloc_limit_mb=4096";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, {rss, malloc});
    args.push_back(nullptr);
    *argc += 2;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace TolvaCore;
    if (size == 0) return 0;
    constexpr std::string_view extensions[] = {"hgt", "asc", "tif", "png", "jpg"};
    const std::string_view ext = extensions[data[0] % 5];
    try {
        const MapRaster r = MapRaster::read({data + 1, data + size}, ext, "n45e006.hgt");
        if (r.width < 1 || r.height < 1 || r.values.size() != size_t(r.width) * size_t(r.height)) std::abort();
        if (r.colors && r.colors->size() != r.values.size()) std::abort();
        if (std::max(r.width, r.height) > MapRaster::largest && !r.isData) std::abort();
    } catch (const MapRaster::Failure& failure) {
        const std::string_view text = failure.what();
        if (text.empty() || text.back() != '.') std::abort();
    }
    return 0;
}
