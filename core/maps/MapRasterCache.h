#pragma once
// The process-wide cache of decoded map attachments, so that regenerations and previews do not
// decode the same file again.
#include "core/foundation/DecodedFileCache.h"
#include "core/maps/MapRaster.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TolvaCore {

/// Decoded rasters by file name, each with the bytes it came from; at most 8 entries and 2 GiB.
class MapRasterCache {
public:
    MapRasterCache();
    static MapRasterCache& shared();

    /// The raster of these bytes, decoded at most once while its entry stays and shared, not
    /// copied, with every caller. Throws `MapRaster::Failure`; a failure changes nothing.
    std::shared_ptr<const MapRaster> raster(const std::string& name, const std::vector<uint8_t>& data);
    /// The number of rasters kept.
    size_t count() const { return cache_.count(); }

private:
    DecodedFileCache<MapRaster> cache_;
};

} // namespace TolvaCore
