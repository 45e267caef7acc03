#include "core/sketch/SketchProfiles.h"

#include "core/sketch/Sketch.h"

#include <algorithm>

namespace TolvaCore {

using TolvaKernel::Segment;
using TolvaKernel::Vec2;

namespace {

struct OpenCurve {
    std::vector<Segment> segments;
    size_t startVertex = 0, endVertex = 0;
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

    // Curve ends join the oldest vertex within the tolerance; vertices never move. The scan in
    // creation order is what makes "oldest" hold.
    std::vector<Vec2> vertices;
    std::vector<std::vector<size_t>> incidence;
    auto vertexOf = [&](Vec2 p) {
        for (size_t v = 0; v < vertices.size(); ++v)
            if (distance(vertices[v], p) <= tolerance) return v;
        vertices.push_back(p);
        incidence.emplace_back();
        return vertices.size() - 1;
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
        if (closed) result.loops.push_back(std::move(loop));
        else result.openCurves += chainLength;
    }
    return result;
}

} // namespace TolvaCore
