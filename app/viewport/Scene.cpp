/*
 * Builds the frame's uniform values, per-body data and the line lists for edges, grid and bed from
 * the editor's current state. Body order matters: a body's depth level follows from the bodies
 * earlier in the list, and depthOffset turns that level into a push away from the eye. The spin
 * transforms serve bodyDepthLevels, bodyModel and edgeSegments alike, so a frame must pass the
 * same map to all three or edges would leave their faces. Matrices are flat arrays stored column
 * by column.
 */
#include "app/viewport/Scene.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/editor/PickGeometry.h"
#include "app/viewport/SceneInternal.h"
#include "core/print/PrinterProfile.h"
#include "kernel/core/Shape.h"

namespace Quarvel::Scene {

using TolvaKernel::Mesh;
using TolvaKernel::Vec3f;
using Bounds = TolvaKernel::Shape::Bounds;

namespace {

constexpr Float4 missingBodyColor{0.7f, 0.7f, 0.72f, 1};
constexpr float selectedEdgeWidth = 3.5f, hoveredEdgeWidth = 3.0f, plainEdgeWidth = 1.25f;
constexpr double gridMinimumSpan = 20;       // mm of view height the grid always covers
constexpr double gridSpanFactor = 1.5;       // the grid reaches this many view heights from the target
constexpr int gridMaximumLines = 399;        // a side; a denser grid is left out, not thinned
constexpr double gridMajorEvery = 5;         // steps between strong lines
constexpr double gridMajorTolerance = 0.001; // of a step
constexpr double axisLengthInSteps = 4;
constexpr float axisWidth = 2, gridWidth = 1;
constexpr float bedWidth = 3, bedInnerWidth = 1.5f, bedInnerScale = 0.985f;
constexpr double coincidenceMargin = 0.01;     // mm between two bodies' bounds that still counts as meeting
constexpr double bedFloorTolerance = 0.000001; // mm below the bed a body may reach
constexpr Float4 bedWarning{0.9f, 0.35f, 0.2f, 0.95f};
constexpr float bedAlpha = 0.9f;

// Column c fills entries 4c to 4c + 3, so a translation lands in entries 12 to 14, where
// transformed reads it.
std::array<float, 16> toFloats(const Mat4& m) {
    std::array<float, 16> out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[4 * c + r] = float(m.col[c][r]);
    return out;
}

// The faces an extrude or revolve works on.
const std::vector<TolvaCore::FaceRef>& pickedFaces(const TolvaCore::FeatureOperation& operation) {
    // The result is a reference, so the empty case needs a list that outlives the call; the other
    // two refer into the operation, which must outlive their use.
    static const std::vector<TolvaCore::FaceRef> none;
    if (operation.is<TolvaCore::Extrude>()) return operation.get<TolvaCore::Extrude>().faces;
    if (operation.is<TolvaCore::Revolve>()) return operation.get<TolvaCore::Revolve>().faces;
    return none;
}

// A point moved by a model transform given by columns.
Vec3f transformed(const std::array<float, 16>& m, const Vec3f& p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// The box around what a mesh draws, grown so that faces nearer than the margin count as meeting,
// and for a spinning gear by its diagonal: it turns about a shaft through itself, so whatever it
// turns to stays within that reach of its bounds. Absent without positions.
std::optional<Bounds> drawnBounds(const Mesh& mesh, bool spins) {
    if (mesh.positions.empty()) return std::nullopt;
    const Vec3f& first = mesh.positions.front();
    Bounds b{{first.x, first.y, first.z}, {first.x, first.y, first.z}};
    for (const Vec3f& p : mesh.positions) {
        b.min = {std::min(b.min.x, double(p.x)), std::min(b.min.y, double(p.y)), std::min(b.min.z, double(p.z))};
        b.max = {std::max(b.max.x, double(p.x)), std::max(b.max.y, double(p.y)), std::max(b.max.z, double(p.z))};
    }
    // Both boxes of a pair are grown, so with 0.01 mm on every side two bodies up to about 0.02 mm
    // apart still meet. A spinning body of 3 by 4 by 0 mm has a diagonal of 5 and grows by 5.01
    // mm.
    const double grow = coincidenceMargin + (spins ? TolvaKernel::length(b.max - b.min) : 0);
    return Bounds{b.min - Vec3{grow, grow, grow}, b.max + Vec3{grow, grow, grow}};
}

bool meet(const Bounds& a, const Bounds& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y && a.min.z <= b.max.z &&
           b.min.z <= a.max.z;
}

// Rounds halves away from zero, as the grid's counts are defined.
double roundAway(double x) { return std::round(x); }

} // namespace

SceneUniforms uniforms(const Editor& editor, const Palette& palette, ViewSize view, double drawableWidth,
                       double drawableHeight) {
    const Camera camera = editor.camera.get();
    // A collapsed view would otherwise divide by zero in the aspect ratio and in the pixels per
    // view point.
    const double width = std::max(view.width, 1.0), height = std::max(view.height, 1.0);
    SceneUniforms u{};
    u.viewProjection = toFloats(camera.projection(width / height) * camera.viewMatrix());
    u.model = toFloats(Mat4{});
    // An orthographic view has one direction for all points, so eye then holds the camera's turned
    // z axis instead of a position. Its fourth value is 1 both ways; the last value of viewport
    // tells the two apart.
    u.eye = camera.orthographic ? point(camera.rotation.rotate({0, 0, 1}), 1) : point(camera.eye(), 1);
    u.viewport = {float(drawableWidth), float(drawableHeight), float(drawableWidth / width),
                  camera.orthographic ? 1.0f : 0.0f};
    u.hoverColor = palette.hover;
    u.accentColor = palette.accent;
    u.overhang = editor.overhangFaces();
    u.section = editor.sectionPlane();
    u.layers = editor.layerLines();
    return u;
}

std::vector<FaceVertex> faceVertices(const Mesh& mesh) {
    // Face f owns the triangles from faceTriangleStart[f] up to but not including
    // faceTriangleStart[f + 1], three indices each. Positions that no triangle uses stay with face
    // 0.
    std::vector<uint32_t> faceOf(mesh.positions.size(), 0);
    for (int f = 0; f < mesh.faceCount(); ++f)
        for (uint32_t t = mesh.faceTriangleStart[f]; t < mesh.faceTriangleStart[f + 1]; ++t)
            for (int k = 0; k < 3; ++k) faceOf[mesh.indices[3 * t + k]] = uint32_t(f);
    std::vector<FaceVertex> out(mesh.positions.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const Vec3f& p = mesh.positions[i];
        const Vec3f n = i < mesh.normals.size() ? mesh.normals[i] : Vec3f{0, 0, 1};
        out[i] = {p.x, p.y, p.z, n.x, n.y, n.z, faceOf[i]};
    }
    return out;
}

std::vector<uint32_t> faceFlags(const Editor& editor, bool commandReady, const UUID& body, int faceCount) {
    std::vector<uint32_t> flags(size_t(std::max(faceCount, 1)), plainFace);
    // Picks on other bodies and indices outside the mesh are passed over. A later mark replaces an
    // earlier one, so a face both hovered and selected ends up as selected.
    const auto mark = [&](const UUID& b, int index, FaceFlag flag) {
        if (b == body && index >= 0 && index < faceCount) flags[size_t(index)] = flag;
    };
    if (const auto& hover = editor.hover.get(); hover && hover->is<Pick::Face>())
        mark(hover->get<Pick::Face>().body, hover->get<Pick::Face>().index, hoveredFace);
    for (const Pick& pick : editor.selection.get())
        if (pick.is<Pick::Face>()) mark(pick.get<Pick::Face>().body, pick.get<Pick::Face>().index, selectedFace);
    const std::optional<Command>& command = editor.command.get();
    if (command && !commandReady && command->draft)
        for (const TolvaCore::FaceRef& face : pickedFaces(command->draft->operation))
            if (face.face < faceCount) mark(face.body, int(face.face), selectedFace);
    return flags;
}

DepthOffset depthOffset(size_t level) {
    // Counted from the front-most of the shared levels, one step two units of depth and one of the
    // face's slope: more than a rasteriser's rounding between two meshes of one plane. The level
    // above them all still lies behind the lines, which are pulled towards the eye.
    const float k = float(depthLevels) - 1 - float(std::min(level, depthLevels));
    // Level 0 gives k = 15 and so an offset of 32 and 17, level 15 gives 2 and 2, and level 16
    // gives k = -1 and so 0 and 1: the slope part stays positive even for the front-most level.
    return {2 * k + 2, k + 2};
}

std::vector<size_t> bodyDepthLevels(const std::vector<TolvaCore::BodyResult>& bodies, const GearSpinTransforms& spins) {
    std::vector<std::optional<Bounds>> bounds;
    bounds.reserve(bodies.size());
    double widest = 0; // along x, which bounds the search for the bodies meeting one
    for (const TolvaCore::BodyResult& body : bodies) {
        bounds.push_back(body.mesh ? drawnBounds(*body.mesh, spins.count(body.id) > 0) : std::nullopt);
        if (bounds.back()) widest = std::max(widest, bounds.back()->max.x - bounds.back()->min.x);
    }
    std::vector<size_t> byX;
    for (size_t i = 0; i < bodies.size(); ++i)
        if (bounds[i]) byX.push_back(i);
    const auto leastX = [&](size_t i) { return bounds[i]->min.x; };
    std::sort(byX.begin(), byX.end(), [&](size_t a, size_t b) { return leastX(a) < leastX(b); });
    std::vector<size_t> levels(bodies.size(), 0);
    // Bodies are taken in list order, so the levels of earlier ones are final when a later one
    // reads them. Three bodies in one place get 0, 1 and 2, and a fourth far from them gets 0
    // again.
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (!bounds[i]) continue;
        const Bounds& own = *bounds[i];
        size_t level = 0;
        // No box is wider than widest, so one starting further left than that ends before this one
        // begins. With widest 10 and own.min.x 50 the search starts at the first box whose least x
        // is at least 40.
        auto it = std::lower_bound(byX.begin(), byX.end(), own.min.x - widest,
                                   [&](size_t j, double x) { return leastX(j) < x; });
        // Boxes are sorted by least x, so none past own.max.x can meet this one and the walk ends
        // there. The index test keeps out the body itself and later ones, whose levels are not set
        // yet.
        for (; it != byX.end() && leastX(*it) <= own.max.x && level < depthLevels; ++it)
            if (*it < i && meet(*bounds[*it], own)) level = std::max(level, levels[*it] + 1);
        levels[i] = std::min(level, depthLevels);
    }
    return levels;
}

Float4 bodyColor(const TolvaCore::Project& project, const UUID& body) {
    const auto it = project.bodies.find(body);
    if (it == project.bodies.end()) return missingBodyColor;
    return point(it->second.color, 1);
}

std::array<float, 16> bodyModel(const GearSpinTransforms& spins, const UUID& body) {
    const auto found = spins.find(body);
    return found != spins.end() ? found->second : toFloats(Mat4{});
}

std::vector<LineSegment> edgeSegments(const std::vector<TolvaCore::BodyResult>& bodies, const Editor& editor,
                                      const GearSpinTransforms& spins, const Palette& palette) {
    std::vector<LineSegment> out;
    const Selection& selection = editor.selection.get();
    const std::optional<Pick>& hover = editor.hover.get();
    for (const TolvaCore::BodyResult& body : bodies) {
        if (!body.mesh) continue;
        const Mesh& mesh = *body.mesh;
        const auto found = spins.find(body.id);
        const std::array<float, 16>* model = found != spins.end() ? &found->second : nullptr;
        for (int e = 0; e < mesh.edgeCount(); ++e) {
            const Pick pick = Pick::edge(body.id, e);
            // Selected goes before hovered in both choices below, so hovering a selected edge
            // leaves its look unchanged. An empty hover equals no pick.
            const bool selected = selection.contains(pick), hovered = hover == pick;
            const float width = selected ? selectedEdgeWidth : hovered ? hoveredEdgeWidth : plainEdgeWidth;
            const Float4& color = selected ? palette.accent : hovered ? palette.hover : palette.edge;
            // The segments of all bodies share one list and carry no transform, so the points of a
            // turning body are moved here.
            std::vector<Vec3f> points = mesh.edgePolyline(e);
            if (model)
                for (Vec3f& p : points) p = transformed(*model, p);
            for (size_t i = 1; i < points.size(); ++i)
                out.push_back(segment(point(points[i - 1], 0), point(points[i], 0), width, color));
        }
    }
    return out;
}

std::vector<LineSegment> gridSegments(const Editor& editor, const Palette& palette) {
    const Camera& camera = editor.camera.get();
    const TolvaKernel::Plane plane = editor.sketchPlane().value_or(TolvaKernel::Plane{});
    const double u = 2 * camera.distance * std::tan(camera.fieldOfView / 2);
    const double step = gridStep(u / std::max(editor.viewSize->height, 1.0));
    if (!std::isfinite(u) || !std::isfinite(step) || step <= 0) return {};
    const Vec2 centre = plane.local(camera.target);
    // Rounded up to whole steps, so n below is an even whole number. With a step of 1 and u = 10
    // the minimum span of 20 applies: 20 * 1.5 gives half = 30 and n = 60, so 61 lines each way.
    const double half = step * std::ceil(std::max(u, gridMinimumSpan) * gridSpanFactor / step);
    const double n = roundAway(2 * half / step);
    // A NaN would slip through the comparison, and converting it to int in the loop below is
    // undefined, hence the separate test.
    if (!std::isfinite(n) || n + 1 > gridMaximumLines) return {};
    // Rounding the start down to a multiple of the step keeps the lines in place while the target
    // moves. With a step of 1, centre.x = 12.3 and half = 30, -17.7 becomes -18 and the lines run
    // to 42.
    const double x0 = step * std::floor((centre.x - half) / step), y0 = step * std::floor((centre.y - half) / step);
    const double x1 = x0 + 2 * half, y1 = y0 + 2 * half;
    // Strong lines are found by coordinate, not by loop index, so they stay put when the grid
    // shifts. With a step of 1, 10 is a multiple of 5 and strong, while 7 is 2 away from the
    // nearest and plain.
    const auto colorAt = [&](double v) {
        const double major = gridMajorEvery * step;
        return std::fabs(major * roundAway(v / major) - v) < gridMajorTolerance * step ? palette.gridMajor
                                                                                       : palette.grid;
    };
    std::vector<LineSegment> out;
    out.reserve(size_t(2 * (n + 1) + 3));
    for (int i = 0; i <= int(n); ++i) {
        const double x = x0 + step * i, y = y0 + step * i;
        out.push_back(segment(point(plane.point({x, y0}), 0), point(plane.point({x, y1}), 0), gridWidth, colorAt(x)));
        out.push_back(segment(point(plane.point({x0, y}), 0), point(plane.point({x1, y}), 0), gridWidth, colorAt(y)));
    }
    const float axis = float(axisLengthInSteps * step);
    const Float4 origin{0, 0, 0, 0};
    out.push_back(segment(origin, {axis, 0, 0, 0}, axisWidth, {0.9f, 0.25f, 0.25f, 0.9f}));
    out.push_back(segment(origin, {0, axis, 0, 0}, axisWidth, {0.3f, 0.75f, 0.3f, 0.9f}));
    out.push_back(segment(origin, {0, 0, axis, 0}, axisWidth, {0.25f, 0.45f, 0.95f, 0.9f}));
    return out;
}

std::vector<LineSegment> bedSegments(const Editor& editor, const Palette& palette) {
    if (!editor.showBed.get()) return {};
    const auto& bed = TolvaCore::PrinterProfile::named(editor.printSettings()->printer).bed;
    // The bed is centred on the world origin, so one of 200 by 200 mm reaches from -100 to 100 on
    // both axes.
    const float w = float(bed.x) / 2, d = float(bed.y) / 2;
    bool outside = false;
    for (const TolvaCore::BodyResult& body : editor.visibleBodies()) {
        if (!body.shape) continue;
        const TolvaKernel::Shape::Bounds box = body.shape->bounds();
        outside = outside || box.min.x < -w || box.max.x > w || box.min.y < -d || box.max.y > d ||
                  box.min.z < -bedFloorTolerance;
    }
    const Float4 color = outside ? bedWarning : withAlpha(palette.accent, bedAlpha);
    const std::array<Float4, 4> corners{{{-w, -d, 0, 0}, {w, -d, 0, 0}, {w, d, 0, 0}, {-w, d, 0, 0}}};
    std::vector<LineSegment> out;
    // The second outline lies just inside the first, thinner and at half its alpha; deriving it
    // from color turns both to the warning together.
    for (const auto& [scale, width, c] :
         {std::tuple{1.0f, bedWidth, color}, std::tuple{bedInnerScale, bedInnerWidth, withAlpha(color, color[3] / 2)}})
        for (int i = 0; i < 4; ++i) {
            const Float4 &a = corners[size_t(i)], &b = corners[size_t((i + 1) % 4)];
            out.push_back(segment({a[0] * scale, a[1] * scale, 0, 0}, {b[0] * scale, b[1] * scale, 0, 0}, width, c));
        }
    return out;
}

} // namespace Quarvel::Scene
