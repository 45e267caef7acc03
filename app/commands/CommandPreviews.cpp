/*
 * Answers read-only questions about the open command: which profile regions its draft picks, which
 * axes can be offered, and which segment is drawn for a given axis. Candidates are gathered anew
 * on each call from the world axes, sketch lines and straight body edges, and the preview looks
 * its axis up in that list. The sketch X and Y axes are not in the list and are built from the
 * profile sketch's plane instead. Sketch planes and regions come from the current result, bodies
 * from the base result.
 */
#include "app/commands/CommandPreviews.h"

#include <algorithm>
#include <cmath>

#include "app/commands/CommandModel.h"
#include "app/commands/CommandPick.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;
using Axis = Revolve::Axis;
using TolvaKernel::Vec3;

namespace {

constexpr double minAxisReach = 30;
constexpr double axisReachOfView = 0.35;
/// Sketch lines are drawn this fraction of their length past each end.
constexpr double lineOverhang = 0.25;

const Vec3 worldAxes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

Vec3 widened(const TolvaKernel::Vec3f& p) { return {p.x, p.y, p.z}; }

// The sketch the draft takes profiles from, counted only once a profile is picked.
std::optional<UUID> pickedProfileSketch(const Command& command) {
    if (draftProfilePoints(command).empty()) return std::nullopt;
    return profileSketch(command);
}

} // namespace

// The height seen at the target is 2 * distance * tan(field of view / 2). At distance 200 with a
// tangent of 0.5 that is 200, so the reach is 70; at distance 50 it would be 17.5 and the floor of
// 30 applies.
double axisReach(const Editor& editor) {
    const Camera& camera = editor.camera;
    return std::max(minAxisReach, axisReachOfView * 2 * camera.distance * std::tan(camera.fieldOfView / 2));
}

// The indexes point into the current result's region list for that sketch, so they hold only until
// the next run replaces it. A region holding two points appears once, and a point outside the
// regions adds nothing.
std::set<int> pickedProfileRegions(const Editor& editor) {
    const auto& open = editor.command.get();
    if (!open) return {};
    const auto sketch = profileSketch(*open);
    if (!sketch) return {};
    const auto regions = editor.result->sketchRegions.find(*sketch);
    if (regions == editor.result->sketchRegions.end()) return {};
    const auto points = draftProfilePoints(*open);
    std::set<int> picked;
    for (size_t i = 0; i < regions->second.size(); ++i)
        if (std::ranges::any_of(points, [&](auto p) { return regions->second[i].contains(p); })) picked.insert(int(i));
    return picked;
}

std::vector<AxisCandidate> axisCandidates(const Editor& editor) {
    const double reach = axisReach(editor);
    std::vector<AxisCandidate> candidates;
    for (int i = 0; i < 3; ++i) candidates.push_back({Axis::world(i), worldAxes[i] * -reach, worldAxes[i] * reach});

    const auto& open = editor.command.get();
    const auto profile = open ? profileSketch(*open) : std::nullopt;
    // The picked profile sketch is appended only when the shown list lacks it, so its lines are
    // not offered twice.
    std::vector<UUID> offered = shownSketchIDs(editor);
    if (const auto picked = open ? pickedProfileSketch(*open) : std::nullopt;
        picked && std::ranges::find(offered, *picked) == offered.end())
        offered.push_back(*picked);
    const Project shown = editor.projectWithDraft();
    const RegenResult& result = editor.result;
    for (const UUID& id : offered) {
        const Feature* feature = shown[id];
        const auto plane = result.sketchPlanes.find(id);
        // Without a plane in the result the sketch's 2D lines cannot be placed in space, so the
        // sketch is skipped.
        if (!feature || !feature->operation.is<Sketch>() || plane == result.sketchPlanes.end()) continue;
        for (const SketchEntity& entity : feature->operation.get<Sketch>().entities) {
            if (!entity.geometry.is<SketchEntity::Geometry::Line>()) continue;
            const auto& line = entity.geometry.get<SketchEntity::Geometry::Line>();
            // A line of the profile sketch is named by its entity alone, one of another sketch by
            // sketch and entity. The preview matches axes by equality, so the two forms are not
            // interchangeable.
            candidates.push_back({id == profile ? Axis::line(entity.id) : Axis::sketchLine(id, entity.id),
                                  plane->second.point(line.a), plane->second.point(line.b)});
        }
    }

    for (const BodyResult& body : editor.baseResult->bodies) {
        const auto info = shown.bodies.find(body.id);
        // A body with no stored information counts as visible.
        if ((info != shown.bodies.end() && info->second.hidden) || !body.mesh) continue;
        for (int k = 0; k < body.mesh->edgeCount(); ++k) {
            const auto points = body.mesh->edgePolyline(k);
            // Two points mean a straight edge; edges with longer polylines cannot serve as an
            // axis.
            if (points.size() == 2)
                candidates.push_back({Axis::edge(body.id, k), widened(points[0]), widened(points[1])});
        }
    }
    return candidates;
}

std::optional<std::pair<Vec3, Vec3>> axisPreview(const Editor& editor, const Axis& axis) {
    if (axis.is<Axis::SketchX>() || axis.is<Axis::SketchY>()) {
        const auto& open = editor.command.get();
        const auto sketch = open ? profileSketch(*open) : std::nullopt;
        if (!sketch) return std::nullopt;
        const auto plane = editor.result->sketchPlanes.find(*sketch);
        if (plane == editor.result->sketchPlanes.end()) return std::nullopt;
        const Vec3 direction = axis.is<Axis::SketchX>() ? plane->second.xDir : plane->second.yDir();
        const Vec3 reach = direction * axisReach(editor);
        return std::pair{plane->second.origin - reach, plane->second.origin + reach};
    }
    // An axis that no longer matches a candidate, such as an edge of a body since hidden, has no
    // preview.
    const auto candidates = axisCandidates(editor);
    const auto found = std::ranges::find(candidates, axis, &AxisCandidate::axis);
    if (found == candidates.end()) return std::nullopt;
    if (axis.is<Axis::Line>() || axis.is<Axis::SketchLine>()) {
        // A line from 0 to 40 gets an overhang of 10 and is drawn from -10 to 50; the stored
        // candidate keeps its true ends.
        const Vec3 overhang = (found->to - found->from) * lineOverhang;
        return std::pair{found->from - overhang, found->to + overhang};
    }
    return std::pair{found->from, found->to};
}

} // namespace Quarvel
