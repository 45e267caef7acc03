#pragma once
// Steps of the photo outlines shared between their files and reached by the tests.
#include "core/exchange/PhotoOutline.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TolvaCore::PhotoOutline {

/// The 8-connected components of a byte mask (non-zero = set).
struct Components {
    /// Per pixel: -1 for background, else the component's index in order of first pixel.
    std::vector<int32_t> labels;
    struct Component {
        int64_t area = 0;
        std::array<int, 2> min{}, max{};
    };
    std::vector<Component> list;
};
Components components(const std::vector<uint8_t>& mask, int width, int height);

/// Distance from p to the segment a–b.
double segmentDistance(TolvaKernel::Vec2 p, TolvaKernel::Vec2 a, TolvaKernel::Vec2 b);

// Finding the sheet.
using Quad = std::array<TolvaKernel::Vec2, 4>;
/// Per pixel the darkest of red, green and blue, so that coloured objects read dark and only white reads white.
std::vector<uint8_t> greyPixels(const Picture& picture);
/// Every `step`-th pixel of a grey picture, across and down: at least 400 and under 800 pixels on
/// the longer side when the picture is that large.
struct Grid {
    std::vector<uint8_t> pixels;
    int width = 0, height = 0, step = 1;
};
Grid subsample(const std::vector<uint8_t>& grey, int width, int height);
int otsuThreshold(const std::vector<uint8_t>& bytes);
std::optional<Quad> sheetByThreshold(const std::vector<uint8_t>& grey, int width, int height);
/// The bilinear grey value at a point (pixel centres at half-integers); 0 outside.
int sample(const std::vector<uint8_t>& grey, int width, int height, TolvaKernel::Vec2 at);
/// The map from the unit square's corners to `to`; throws `Failure` for degenerate corners.
std::array<double, 8> homography(const Quad& to);

// Tracing.
std::vector<float> paperLevel(const std::vector<uint8_t>& grey, int width, int height);
/// The outer boundary of component `label` as pixel-corner points (y down), or empty.
std::vector<std::array<int, 2>> traceBoundary(const std::vector<int32_t>& labels, int width, int height, int32_t label,
                                              std::array<int, 2> min, std::array<int, 2> max);
Outline smooth(const Outline& outline, double sigma, double step);
Outline simplify(const Outline& outline, double tolerance);
Outline offset(const Outline& outline, double by);
Outline densify(const Outline& outline, double step);
/// Whether a comes before b when read as a page of height `height`.
bool readingOrder(const Outline& a, const Outline& b, double height);

// Script text.
std::string number(double x);
std::string term(const std::string& name, double x);
std::string point(TolvaKernel::Vec2 p, TolvaKernel::Vec2 centre);

} // namespace TolvaCore::PhotoOutline
