#pragma once
// The process-wide cache of decoded map attachments, so that regenerations and previews do not
// decode the same file again.
#include "core/maps/MapRaster.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TolvaCore {

/// Decoded rasters by file name, each with the bytes it came from; at most 8 entries and 2 GiB.
class MapRasterCache {
public:
    static MapRasterCache& shared();

    /// The raster of these bytes, decoded at most once while its entry stays and shared, not
    /// copied, with every caller. Throws `MapRaster::Failure`; a failure changes nothing.
    std::shared_ptr<const MapRaster> raster(const std::string& name, const std::vector<uint8_t>& data);
    /// The number of rasters kept.
    size_t count() const;

private:
    struct Entry {
        std::vector<uint8_t> data;
        std::shared_ptr<const MapRaster> raster;
    };
    // The lock guards `cache_` only; files are decoded outside it.
    mutable std::mutex lock_;
    std::map<std::string, Entry> cache_;
};

} // namespace TolvaCore
