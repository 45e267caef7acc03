// Bright quadrilaterals in a picture: the candidates for the sheet of paper.
#include "core/exchange/PhotoOutlineInternal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore::PhotoOutline {
namespace {

using TolvaKernel::Vec2;

/// Grey levels above the Otsu threshold also tried, for paper in uneven light or on a pale surface.
/// (Otsu's threshold sits at the top of the darker class, so none below it.)
constexpr int thresholdSpread = 25;
/// Grid pixels: boundary points this close to the quadrilateral count as on it.
constexpr double onEdge = 2;
/// Candidates whose corners lie this close (summed, normalised) are the same rectangle.
constexpr double sameQuad = 0.02;

/// Four corners of a closed boundary, in its order: the point farthest from the centre, the one
/// farthest from that, and the farthest on each side of the line through the two.
std::optional<Quad> corners(const std::vector<Vec2>& boundary) {
    Vec2 centre;
    for (Vec2 p : boundary) centre += p;
    centre = centre / double(boundary.size());
    auto farthest = [&](auto&& score) {
        size_t best = 0;
        for (size_t k = 1; k < boundary.size(); ++k)
            if (score(boundary[k]) > score(boundary[best])) best = k;
        return best;
    };
    const size_t a = farthest([&](Vec2 p) { return distance(p, centre); });
    const size_t b = farthest([&](Vec2 p) { return distance(p, boundary[a]); });
    const Vec2 d = boundary[b] - boundary[a];
    const size_t left = farthest([&](Vec2 p) { return cross(d, p - boundary[a]); });
    const size_t right = farthest([&](Vec2 p) { return -cross(d, p - boundary[a]); });
    if (!(cross(d, boundary[left] - boundary[a]) > 0 && cross(d, boundary[right] - boundary[a]) < 0))
        return std::nullopt;
    return Quad{boundary[a], boundary[left], boundary[b], boundary[right]};
}

/// The share of boundary points within `onEdge` of the quadrilateral's sides, when its angles,
/// proportions and size pass the request.
std::optional<double> confidence(const Quad& q, const std::vector<Vec2>& boundary, double minSide,
                                 const RectangleDetector::Request& request) {
    for (int i = 0; i < 4; ++i) {
        const Vec2 u = q[(i + 3) % 4] - q[i], v = q[(i + 1) % 4] - q[i];
        const double angle =
            std::acos(std::clamp(dot(u, v) / (length(u) * length(v)), -1.0, 1.0)) * 180 / std::numbers::pi;
        if (!(std::abs(angle - 90) <= request.cornerTolerance)) return std::nullopt;
    }
    const double a = (distance(q[0], q[1]) + distance(q[2], q[3])) / 2,
                 b = (distance(q[1], q[2]) + distance(q[3], q[0])) / 2;
    const double aspect = std::min(a, b) / std::max(a, b);
    if (!(aspect >= request.minAspect && aspect <= request.maxAspect && std::min(a, b) >= minSide)) return std::nullopt;
    size_t near = 0;
    for (Vec2 p : boundary) {
        double d = INFINITY;
        for (int i = 0; i < 4; ++i) d = std::min(d, segmentDistance(p, q[i], q[(i + 1) % 4]));
        near += d <= onEdge;
    }
    return double(near) / double(boundary.size());
}

/// Corners normalised to the picture with the origin at its bottom-left, from the bottom-left
/// corner counter-clockwise.
Quad normalised(Quad q, const Grid& g, int width, int height) {
    for (Vec2& c : q) c = {c.x * g.step / width, 1 - c.y * g.step / height};
    const Vec2 centre = (q[0] + q[1] + q[2] + q[3]) / 4;
    std::sort(q.begin(), q.end(), [&](Vec2 a, Vec2 b) {
        return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
    });
    const auto first = std::min_element(q.begin(), q.end(), [](Vec2 a, Vec2 b) { return a.x + a.y < b.x + b.y; });
    std::rotate(q.begin(), first, q.end());
    return q;
}

} // namespace

std::vector<Quad> BrightRectangleDetector::detect(const Picture& picture, const Request& request) const {
    const int w = picture.width, h = picture.height;
    if (w < 1 || h < 1 || picture.rgba.size() != size_t(w) * size_t(h) * 4 || request.maxResults < 1) return {};
    const Grid g = subsample(greyPixels(picture), w, h);
    const double minSide = request.minSize * std::min(g.width, g.height);
    const int otsu = otsuThreshold(g.pixels);
    std::vector<std::pair<double, Quad>> found;
    for (int t : {otsu, otsu + thresholdSpread, otsu + 2 * thresholdSpread}) {
        if (t > 254) break;
        std::vector<uint8_t> mask(g.pixels.size());
        for (size_t k = 0; k < mask.size(); ++k) mask[k] = g.pixels[k] > t;
        const Components c = components(mask, g.width, g.height);
        for (size_t label = 0; label < c.list.size(); ++label) {
            const auto& comp = c.list[label];
            // A quadrilateral with sides of at least minSide spans at least minSide/√2 either way.
            if (comp.max[0] - comp.min[0] + 1 < minSide / std::numbers::sqrt2 ||
                comp.max[1] - comp.min[1] + 1 < minSide / std::numbers::sqrt2)
                continue;
            std::vector<Vec2> boundary;
            for (auto [x, y] : traceBoundary(c.labels, g.width, g.height, int32_t(label), comp.min, comp.max))
                boundary.push_back({double(x), double(y)});
            if (boundary.size() < 4) continue;
            const auto q = corners(boundary);
            if (!q) continue;
            const auto score = confidence(*q, boundary, minSide, request);
            if (score && *score >= request.minConfidence) found.push_back({*score, normalised(*q, g, w, h)});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Quad> out;
    for (const auto& candidate : found) {
        const Quad& q = candidate.second;
        const bool seen = std::any_of(out.begin(), out.end(), [&](const Quad& o) {
            double d = 0;
            for (int i = 0; i < 4; ++i) d += distance(o[i], q[i]);
            return d < sameQuad;
        });
        if (!seen) out.push_back(q);
        if (int(out.size()) == request.maxResults) break;
    }
    return out;
}

} // namespace TolvaCore::PhotoOutline
