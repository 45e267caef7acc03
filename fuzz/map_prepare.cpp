// Any bytes read as a stored map record, prepared over a small elevation grid or contour drawing,
// give a field within the grid limit or a failure sentence; the preview never throws.
#include "core/maps/MapPreparation.h"
#include "core/maps/MapPreviews.h"
#include "core/model/BuildFailure.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace TolvaCore;
    static const MapBodies::Attachments files{
        {"map.asc", bytes("ncols 6\nnrows 5\nxllcorner 10\nyllcorner 40\ncellsize 0.1\nNODATA_value -1\n"
                          "1 2 3 4 5 6\n2 3 -1 5 6 7\n3 4 5 6 7 8\n9 8 7 6 5 4\n1 1 2 2 3 3\n")},
        {"map.svg", bytes("<svg xmlns='http://www.w3.org/2000/svg' width='100' height='60'>"
                          "<circle cx='50' cy='30' r='25'/><circle cx='50' cy='30' r='10'/></svg>")}};
    MapImport map;
    try {
        map = fromJSON(parseJSON({reinterpret_cast<const char*>(data), size}), static_cast<MapImport*>(nullptr));
    } catch (const std::exception&) {
        return 0;
    }
    try {
        const auto prepared = MapBodies::prepare(map, files);
        const HeightField& f = prepared.field;
        if (f.nx < 2 || f.ny < 2 || int64_t(f.nx) * f.ny > MapBodies::largestGrid) std::abort();
        if (f.z.size() != size_t(f.nx) * size_t(f.ny)) std::abort();
        if (prepared.known && prepared.known->size() != f.z.size()) std::abort();
    } catch (const BuildFailure& failure) {
        const std::string_view text = failure.what();
        if (text.empty() || text.back() != '.') std::abort();
    }
    MapBodies::thumbnail(map, files, 64);
    return 0;
}
