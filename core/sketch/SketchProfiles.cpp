#include "core/sketch/SketchProfiles.h"

#include "core/sketch/Sketch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace TolvaCore {

using TolvaKernel::Segment;
using TolvaKernel::Vec2;

namespace {

struct OpenCurve {
    std::vector<Segment> segments;
    size_t startVertex = 0, endVertex = 0;
};

// Curve ends join the oldest vertex within the tolerance; vertices never move. A grid of cells
// as wide as the tolerance narrows the search to the cells around a point (two on each side, so
// that rounding in the cell numbers can never hide a vertex), and the lowest
// vertex number among those within reach is exactly what a scan in creation order would find.
// Where the grid cannot stand (no positive finite tolerance, coordinates too far out for a
// cell number) the scan itself is used.
class VertexIndex {
public:
    explicit VertexIndex(double tolerance)
        : tolerance_(tolerance), gridded_(tolerance > 0 && std::isfinite(tolerance)) {}

    /// The vertex for `p`, made when none lies within reach; new vertices are numbered on.
    size_t find(Vec2 p) {
        const auto key = cellOf(p);
        if (!key || !gridded_) {
            for (size_t v = 0; v < vertices_.size(); ++v)
                if (distance(vertices_[v], p) <= tolerance_) return v;
            return add(p, key);
        }
        size_t best = vertices_.size();
        for (std::int64_t dx = -2; dx <= 2; ++dx)
            for (std::int64_t dy = -2; dy <= 2; ++dy) {
                auto it = cells_.find({key->first + dx, key->second + dy});
                if (it == cells_.end()) continue;
                for (size_t v : it->second)
                    if (v < best && distance(vertices_[v], p) <= tolerance_) best = v;
            }
        // Vertices off the grid are few (only far-out points); they are always checked.
        for (size_t v : offGrid_)
            if (v < best && distance(vertices_[v], p) <= tolerance_) best = v;
        return best < vertices_.size() ? best : add(p, key);
    }

private:
    using Cell = std::pair<std::int64_t, std::int64_t>;
    struct CellHash {
        size_t operator()(const Cell& c) const noexcept {
            return std::hash<std::int64_t>()(c.first) * 1000003u ^ std::hash<std::int64_t>()(c.second);
        }
    };

    std::optional<Cell> cellOf(Vec2 p) const {
        if (!gridded_) return std::nullopt;
        const double x = std::floor(p.x / tolerance_), y = std::floor(p.y / tolerance_);
        if (!(std::fabs(x) < 1e15 && std::fabs(y) < 1e15)) return std::nullopt;
        return Cell{static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)};
    }

    size_t add(Vec2 p, const std::optional<Cell>& key) {
        vertices_.push_back(p);
        if (key)
            cells_[*key].push_back(vertices_.size() - 1);
        else
            offGrid_.push_back(vertices_.size() - 1);
        return vertices_.size() - 1;
    }

    double tolerance_;
    bool gridded_;
    std::vector<Vec2> vertices_;
    std::vector<size_t> offGrid_;
    std::unordered_map<Cell, std::vector<size_t>, CellHash> cells_;
};

} // namespace

SketchProfiles Sketch::profiles(double tolerance) const {
    SketchProfiles result;
    std::vector<OpenCurve> curves;
    std::vector<std::pair<Vec2, Vec2>> curveEnds;
    for (const SketchEntity& entity : entities) {
        if (entity.construction) continue;
        if (auto loops = entity.geometry.ownLoops()) {
            result.loops.insert(result.loops.end(), loops->begin(), loops->end());
        } else if (auto ends = entity.geometry.ends()) {
            auto segments = entity.geometry.segments();
            if (segments.empty()) continue;
            curves.push_back({std::move(segments)});
            curveEnds.push_back(*ends);
        }
    }

    VertexIndex index(tolerance);
    std::vector<std::vector<size_t>> incidence;
    auto vertexOf = [&](Vec2 p) {
        const size_t v = index.find(p);
        if (v == incidence.size()) incidence.emplace_back();
        return v;
    };
    for (size_t i = 0; i < curves.size(); ++i) {
        curves[i].startVertex = vertexOf(curveEnds[i].first);
        curves[i].endVertex = vertexOf(curveEnds[i].second);
        incidence[curves[i].startVertex].push_back(i);
        incidence[curves[i].endVertex].push_back(i);
    }
    for (const auto& list : incidence)
        if (list.size() > 2) ++result.branchPoints;

    // Chains only walk forward from each curve's end vertex, through vertices where exactly two
    // ends meet; a chain that returns to its start closes even at a branch point.
    std::vector<bool> used(curves.size(), false);
    for (size_t p = 0; p < curves.size(); ++p) {
        if (used[p]) continue;
        used[p] = true;
        std::vector<Segment> loop = curves[p].segments;
        int chainLength = 1;
        const size_t start = curves[p].startVertex;
        size_t v = curves[p].endVertex;
        bool closed = v == start;
        while (!closed) {
            const auto& list = incidence[v];
            if (list.size() != 2) break;
            const auto next = std::find_if(list.begin(), list.end(), [&](size_t q) { return !used[q]; });
            if (next == list.end()) break;
            const size_t q = *next;
            used[q] = true;
            ++chainLength;
            if (curves[q].startVertex == v) {
                loop.insert(loop.end(), curves[q].segments.begin(), curves[q].segments.end());
                v = curves[q].endVertex;
            } else {
                for (auto it = curves[q].segments.rbegin(); it != curves[q].segments.rend(); ++it)
                    loop.push_back(it->reversed());
                v = curves[q].startVertex;
            }
            closed = v == start;
        }
        if (closed)
            result.loops.push_back(std::move(loop));
        else
            result.openCurves += chainLength;
    }
    return result;
}

} // namespace TolvaCore
