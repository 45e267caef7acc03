// Any bytes read as a map file (the first byte picks the extension) give a whole raster or a
// failure sentence. Pictures and TIFF elevations are read at most `MapRaster::largest` across;
// .hgt and .asc grids, as large as their bytes hold.
#include "core/maps/MapRaster.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace TolvaCore;
    if (size == 0) return 0;
    constexpr std::string_view extensions[] = {"hgt", "asc", "tif", "png", "jpg"};
    const std::string_view ext = extensions[data[0] % 5];
    try {
        const MapRaster r = MapRaster::read({data + 1, data + size}, ext, "n45e006.hgt");
        if (r.width < 1 || r.height < 1 || r.values.size() != size_t(r.width) * size_t(r.height)) std::abort();
        if (r.colors && r.colors->size() != r.values.size()) std::abort();
        if (std::max(r.width, r.height) > MapRaster::largest && (!r.isData || ext == "tif")) std::abort();
    } catch (const MapRaster::Failure& failure) {
        const std::string_view text = failure.what();
        if (text.empty() || text.back() != '.') std::abort();
    }
    return 0;
}
