#pragma once
// Outlines of objects photographed on a white sheet of A4 or Letter paper: the sheet flattened
// into a top-down grey picture of known scale, the objects traced on it as closed outlines in
// millimetres (origin at the sheet's centre, y towards its top edge, counter-clockwise), and the
// outlines turned into sketch splines or the script of a grid storage bin.
#include "core/sketch/SketchEntity.h"
#include "kernel/core/Vector.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace TolvaCore::PhotoOutline {

using Outline = std::vector<TolvaKernel::Vec2>;

/// The failure of every photo-outline step; `what()` is the sentence shown to the user.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
    friend bool operator==(const Failure& a, const Failure& b) { return std::string(a.what()) == b.what(); }
};

enum class Paper { a4 = 1, letter = 2 };
const std::vector<Paper>& allPapers();
std::string rawValue(Paper paper);
std::string title(Paper paper);
std::optional<Paper> paperFromRaw(const std::string& raw);
/// Portrait (width, height) in mm.
TolvaKernel::Vec2 size(Paper paper);

/// An upright picture: width × height pixels of 8-bit red, green, blue, alpha, row 0 at the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    friend bool operator==(const Picture&, const Picture&) = default;
};

/// The first picture of a PNG, JPEG or TIFF file, turned upright by its stored orientation and
/// averaged down to at most `longest` pixels on its longer side; transparent parts read as black.
Picture image(const std::vector<uint8_t>& data, int longest);

/// The paper flattened to about 4 pixels per mm: the longer side 1200 pixels.
struct Sheet {
    int width = 0, height = 0;
    /// Grey values row by row, row 0 at the paper's top edge; 0 black, 255 white.
    std::vector<uint8_t> pixels;
    /// The paper's corners in the photo, divided by its size (origin top-left, y down):
    /// bottom-left, bottom-right, top-right, top-left.
    std::vector<TolvaKernel::Vec2> corners;
    bool landscape = false;
    Paper guess = Paper::a4;
    friend bool operator==(const Sheet&, const Sheet&) = default;
};

/// Finds bright quadrilaterals in a picture; tests and platforms supply their own.
class RectangleDetector {
public:
    struct Request {
        double minAspect = 0.4, maxAspect = 1.0; ///< short side to long side
        double minSize = 0.2;                    ///< fraction of the picture
        double minConfidence = 0.3;
        double cornerTolerance = 40; ///< degrees
        int maxResults = 8;
    };
    virtual ~RectangleDetector() = default;
    /// At most `maxResults` quadrilaterals, corners normalised to the picture with the origin at
    /// its bottom-left, in the order bottom-left, bottom-right, top-right, top-left.
    virtual std::vector<std::array<TolvaKernel::Vec2, 4>> detect(const Picture& picture,
                                                                 const Request& request) const = 0;
};

/// Our own detector: the bright regions of the picture at its Otsu threshold and at thresholds
/// near it, each kept when its outer boundary lies close to a quadrilateral that passes the request;
/// the most confident first.
class BrightRectangleDetector : public RectangleDetector {
public:
    std::vector<std::array<TolvaKernel::Vec2, 4>> detect(const Picture& picture, const Request& request) const override;
};

/// Finds the paper in an upright picture and flattens it, taking the detector's candidates first;
/// without a detector the brightest large component decides alone.
Sheet sheet(const Picture& picture, const RectangleDetector* detector);
/// The same with a `BrightRectangleDetector`.
Sheet sheet(const Picture& picture);

struct Settings {
    /// The paper that gives the scale; none means the sheet's guess.
    std::optional<Paper> paper;
    /// 0 to 1: higher finds fainter objects.
    double sensitivity = 0.5;
    /// mm: the smoothing along the outline and, through it, the simplification tolerance.
    double smoothing = 0.5;
    /// mm the outlines are moved outwards (inwards when negative).
    double grow = 0;
    /// mm: smaller objects are left out.
    double minSize = 5;
    friend bool operator==(const Settings&, const Settings&) = default;
};

struct Traced {
    Paper paper = Paper::a4;
    /// The sheet's size in mm as it lies.
    TolvaKernel::Vec2 size;
    /// In reading order: 30 mm rows from the top, each from the left.
    std::vector<Outline> outlines;
    /// Objects left out as smaller than the minimum size (specks under 4 pixels not counted).
    int dropped = 0;
    friend bool operator==(const Traced&, const Traced&) = default;
};

/// Traces the objects on a sheet; fails when most of the sheet looks dark.
Traced trace(const Sheet& sheet, const Settings& settings);

/// The shoelace area: positive for a counter-clockwise polygon with y up, 0 when empty.
double signedArea(const Outline& polygon);

/// One closed spline entity per outline, in order.
std::vector<SketchEntity> entities(const std::vector<Outline>& outlines);

/// A grid storage bin with a pocket and a finger notch for each outline.
struct Bin {
    /// 42 mm grid units across (x) and deep (y).
    std::array<int, 2> units{1, 1};
    /// Outer size in mm.
    TolvaKernel::Vec2 size;
    /// The whole part script.
    std::string source;
    friend bool operator==(const Bin&, const Bin&) = default;
};
Bin bin(const std::vector<Outline>& outlines, double depth, double margin);

/// The counter-clockwise outer outline of each region (three points per triangle) that no other
/// region's outline encloses, in order.
std::vector<Outline> outerOutlines(const std::vector<std::vector<TolvaKernel::Vec2>>& triangleLists);

/// A point well inside the polygon: the inside point of a 41 × 41 grid over its box farthest
/// from its boundary, or the mean of its points when none is inside.
TolvaKernel::Vec2 interior(const Outline& polygon);
/// The even-odd point-in-polygon test; an empty polygon contains nothing.
bool contains(const Outline& polygon, TolvaKernel::Vec2 p);

} // namespace TolvaCore::PhotoOutline
