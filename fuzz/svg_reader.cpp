// Any bytes given to the SVG reader give a drawing of finite entities or a failure sentence.
#include "core/sketch/SVGDrawing.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace TolvaCore;
    try {
        const SVGDrawing drawing = SVGDrawing::fromData({data, data + size});
        for (const auto& e : drawing.entities)
            for (const auto& p : e.geometry.polyline(72))
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
        if (drawing.warning && (drawing.warning->empty() || drawing.warning->back() != '.')) std::abort();
        (void)drawing.placed(50, {0, 0});
    } catch (const SVGDrawing::Failure& failure) {
        const std::string_view text = failure.what();
        if (text.empty() || text.back() != '.') std::abort();
    }
    return 0;
}
