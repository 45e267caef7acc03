#include "core/maps/MapRasterCache.h"

namespace TolvaCore {
namespace {

constexpr size_t maxEntries = 8;
/// Eight rasters of up to 300,000,000 samples would not fit in memory; the bytes kept are capped too.
constexpr size_t maxBytes = size_t(2) << 30;

size_t footprint(const std::vector<uint8_t>& data, const MapRaster& raster) {
    size_t bytes = data.size() + raster.values.size() * sizeof(double);
    if (raster.colors) bytes += raster.colors->size() * sizeof(MapRaster::Colour);
    return bytes;
}

std::string extension(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = last.find_last_of('.');
    return dot == std::string::npos ? std::string() : last.substr(dot + 1);
}

} // namespace

MapRasterCache& MapRasterCache::shared() {
    static MapRasterCache cache;
    return cache;
}

size_t MapRasterCache::count() const {
    std::lock_guard guard(lock_);
    return cache_.size();
}

std::shared_ptr<const MapRaster> MapRasterCache::raster(const std::string& name, const std::vector<uint8_t>& data) {
    {
        std::lock_guard guard(lock_);
        if (const auto it = cache_.find(name); it != cache_.end() && it->second.data == data) return it->second.raster;
    }
    auto raster = std::make_shared<const MapRaster>(MapRaster::read(data, extension(name), name));
    const size_t bytes = footprint(data, *raster);
    std::lock_guard guard(lock_);
    cache_.erase(name);
    if (bytes > maxBytes) return raster; // returned, not kept
    size_t total = bytes;
    for (const auto& [key, entry] : cache_) total += footprint(entry.data, *entry.raster);
    while (!cache_.empty() && (cache_.size() + 1 > maxEntries || total > maxBytes)) {
        const auto victim = cache_.begin();
        total -= footprint(victim->second.data, *victim->second.raster);
        cache_.erase(victim);
    }
    cache_.emplace(name, Entry{data, raster});
    return raster;
}

} // namespace TolvaCore
