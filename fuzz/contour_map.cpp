// Any SVG bytes read as contour lines give loops with depths and a finite height grid, or a
// failure sentence.
#include "core/maps/ContourMap.h"
#include "core/maps/MapRaster.h"
#include "core/sketch/SVGDrawing.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace TolvaCore;
    auto checkSentence = [](std::string_view text) {
        if (text.empty() || text.back() != '.') std::abort();
    };
    try {
        const ContourMap map = ContourMap::fromSVG({data, data + size});
        if (map.loops.empty() || map.depth.size() != map.loops.size()) std::abort();
        for (const auto& h : map.field(9, 7, map.levels(10, {{0, 3}})).heights)
            if (!std::isfinite(h)) std::abort();
    } catch (const SVGDrawing::Failure& failure) {
        checkSentence(failure.what());
    } catch (const MapRaster::Failure& failure) {
        checkSentence(failure.what());
    }
    return 0;
}
