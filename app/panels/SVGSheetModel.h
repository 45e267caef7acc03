#pragma once
// The size a drawing is inserted at, chosen in the SVG insert sheet: the width in millimetres,
// the height following by the drawing's aspect, and the preview of the drawing centred in the
// sheet's canvas.
#include <optional>
#include <string>
#include <vector>

#include "core/sketch/SVGDrawing.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class SVGInsertSize {
public:
    /// Starts at the drawing's width in the file (none without bounds), at least 0.1 mm and
    /// rounded to hundredths.
    explicit SVGInsertSize(const TolvaCore::SVGDrawing& drawing);

    static constexpr double smallestStart = 0.1;
    static constexpr double smallest = 0.01;

    double width() const { return width_; }
    double height() const { return width_ * aspect_; }
    /// Height over width; 1 for a drawing without bounds or without width.
    double aspect() const { return aspect_; }
    /// A typed size, raised to 0.01 mm; a value that is not a finite number changes nothing.
    void setWidth(double width);
    void setHeight(double height);
    /// "120.5 × 80 mm" in the user's number style; "0 × 0 mm" without bounds.
    std::string fileSizeText() const;

private:
    TolvaKernel::Vec2 extent_;
    double aspect_ = 1;
    double width_ = smallestStart;
};

/// The drawing's curves in a canvas `width` × `height` (y down), centred and filling nine tenths
/// of its limiting side with y up; lines of fewer than two points are left out. Empty without
/// bounds.
std::vector<std::vector<TolvaKernel::Vec2>> svgPreviewLines(const TolvaCore::SVGDrawing& drawing, double width,
                                                            double height);

} // namespace Quarvel
