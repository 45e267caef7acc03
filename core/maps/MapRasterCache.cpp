/*
 * A lookup hands the file's name and bytes to the cache, with a callback that decodes them when no
 * kept raster matches.
 */
#include "core/maps/MapRasterCache.h"

namespace TolvaCore {
namespace {

constexpr size_t maxEntries = 8;
/// Eight rasters of up to 300,000,000 samples would not fit in memory; the bytes kept are capped too.
constexpr size_t maxBytes = size_t(2) << 30;

// A picture's pixel costs 24 bytes, 8 for brightness and 16 for colour, so 8192 × 8192 pixels
// count as 1.5 GiB.
size_t footprint(const MapRaster& raster) {
    size_t bytes = raster.values.size() * sizeof(double);
    if (raster.colors) bytes += raster.colors->size() * sizeof(MapRaster::Colour);
    return bytes;
}

std::string extension(const std::string& name) {
    // Folders are cut off first, so "maps.v2/tile" yields no extension and is read as a picture.
    const size_t slash = name.find_last_of('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = last.find_last_of('.');
    return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}

} // namespace

MapRasterCache::MapRasterCache() : cache_(maxEntries, maxBytes, footprint) {}

MapRasterCache& MapRasterCache::shared() {
    static MapRasterCache cache;
    return cache;
}

std::shared_ptr<const MapRaster> MapRasterCache::raster(const std::string& name, const std::vector<uint8_t>& data) {
    return cache_.value(name, data, [&] { return MapRaster::read(data, extension(name), name); });
}

} // namespace TolvaCore
