#include "core/print/CutFace.h"

#include "core/model/BuildFailure.h"
#include "core/print/PlanarInternal.h"
#include "core/sketch/SketchText.h"
#include "kernel/core/Mesh.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TolvaCore {

using TolvaKernel::Plane;
using TolvaKernel::Shape;
using TolvaKernel::ShapeRef;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {
/// A face lies on the plane when its normal is this close to the plane's normal...
constexpr double sameDirection = 0.999;
/// ...and its centre this close to the plane, mm.
constexpr double onPlane = 0.0001;
/// The coarse mesh that cut faces are sampled from.
constexpr double sampleDeflection = 0.1, sampleAngle = 0.3;
constexpr int gridSteps = 40;
/// Floor of a segment's squared length, so a point segment measures the distance to its point.
constexpr double tinySegment = 1e-18;

constexpr std::string_view labelFont = "Helvetica-Bold";
/// Labels are measured at this height and never set taller than the largest height, mm.
constexpr double measureHeight = 100, largestLabel = 12, smallestLabel = 3;
/// Room kept between a label and the outline or a hole, mm.
constexpr double labelMargin = 0.8, holeMargin = 1;
/// The label starts this far above the face and is cut this deep from there, mm.
constexpr double labelLift = 0.05, labelCut = 0.65;
/// The narrowest width ratio a label is sized for, so one letter is not too tall.
constexpr double narrowestRatio = 0.5;

Vec2 local(const Plane& plane, const TolvaKernel::Vec3f& p) { return plane.local(Vec3{p.x, p.y, p.z}); }
} // namespace

std::vector<Vec2> faceTriangleSamples(const std::vector<std::uint32_t>& indices, const std::vector<Vec2>& points,
                                      const std::array<double, 4>& box) {
    std::vector<Vec2> samples;
    const std::size_t triangles = indices.size() / 3;
    for (std::size_t t = 0; t < triangles; ++t)
        samples.push_back((points[indices[3 * t]] + points[indices[3 * t + 1]] + points[indices[3 * t + 2]]) / 3);
    for (int i = 0; i <= gridSteps; ++i)
        for (int j = 0; j <= gridSteps; ++j) {
            const Vec2 p{box[0] + (box[1] - box[0]) / gridSteps * i, box[2] + (box[3] - box[2]) / gridSteps * j};
            for (std::size_t t = 0; t < triangles; ++t)
                if (insideOrOn(p, points[indices[3 * t]], points[indices[3 * t + 1]], points[indices[3 * t + 2]])) {
                    samples.push_back(p);
                    break;
                }
        }
    return samples;
}

double outlineDistance(const std::vector<std::pair<Vec2, Vec2>>& outline, Vec2 point) {
    if (outline.empty()) return 0;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& [a, b] : outline) {
        const Vec2 ab = b - a;
        const double t = std::clamp(dot(point - a, ab) / std::max(lengthSquared(ab), tinySegment), 0.0, 1.0);
        best = std::min(best, lengthSquared(point - (a + ab * t)));
    }
    return std::sqrt(best);
}

std::optional<CutFace> cutFace(const Shape& piece, const Plane& plane) {
    CutFace face;
    std::vector<ShapeRef> faces;
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (int i = 0; i < piece.faceCount(); ++i) {
        const auto props = piece.propsOfFace(i);
        if (!props || dot(props->normal, plane.normal) <= sameDirection ||
            std::fabs(dot(plane.normal, props->centre - plane.origin)) >= onPlane)
            continue;
        if (faces.empty()) faces = piece.faces();
        const auto mesh = TolvaKernel::Kernel::mesh(*faces[std::size_t(i)], sampleDeflection, sampleAngle, false);
        std::vector<Vec2> points;
        points.reserve(mesh.positions.size());
        for (const auto& p : mesh.positions) points.push_back(local(plane, p));
        if (points.empty()) continue;
        std::array<double, 4> box{points[0].x, points[0].x, points[0].y, points[0].y};
        for (const auto& p : points)
            box = {std::min(box[0], p.x), std::max(box[1], p.x), std::min(box[2], p.y), std::max(box[3], p.y)};
        const auto samples = faceTriangleSamples(mesh.indices, points, box);
        face.samples.insert(face.samples.end(), samples.begin(), samples.end());
        for (int e = 0; e < mesh.edgeCount(); ++e) {
            const auto polyline = mesh.edgePolyline(e);
            for (std::size_t k = 1; k < polyline.size(); ++k)
                face.outline.emplace_back(local(plane, polyline[k - 1]), local(plane, polyline[k]));
        }
        minX = std::min(minX, box[0]), maxX = std::max(maxX, box[1]);
        minY = std::min(minY, box[2]), maxY = std::max(maxY, box[3]);
    }
    if (face.samples.empty() || face.outline.empty()) return std::nullopt;
    face.diagonal = std::hypot(maxX - minX, maxY - minY);
    return face;
}

ShapeRef cutLabel(const std::string& label, const Shape& piece, const std::vector<AvoidCircle>& avoiding,
                  const Vec3& origin, const Vec3& normal) {
    const Vec3 up = std::fabs(normal.z) > 0.9 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    const Plane plane = Plane::make(origin, normal, normalize(cross(up, normal)));
    const auto face = cutFace(piece, plane);
    if (!face) throw BuildFailure("No face to label.");

    Vec2 best;
    double room = -std::numeric_limits<double>::infinity();
    for (const auto& p : face->samples) {
        double clearance = outlineDistance(face->outline, p);
        for (const auto& circle : avoiding)
            clearance = std::min(clearance, distance(plane.local(circle.centre), p) - (circle.radius + holeMargin));
        if (clearance > room) room = clearance, best = p;
    }

    const double width =
        SketchText::make(label, {0, 0}, measureHeight, 0, std::string(labelFont)).width() / measureHeight;
    const double ratio = std::max(width, narrowestRatio);
    // The largest text whose box, centred on the point, stays inside the room.
    const double height = std::min((room - labelMargin) * 2 / std::sqrt(ratio * ratio + 1), largestLabel);
    if (!(height >= smallestLabel)) throw BuildFailure("No room for a label.");

    auto text = SketchText::make(label, best, height, 0, std::string(labelFont));
    text.centred = true;
    const auto region = TolvaKernel::Kernel::face(plane.offset(labelLift), text.contours());
    const auto engraving = TolvaKernel::Kernel::extrude(*region, -normal, labelCut, false);
    auto result = TolvaKernel::Kernel::boolean(piece, *engraving, TolvaKernel::BooleanOp::cut);
    if (result->solidCount() < 1) throw BuildFailure("The label could not be cut.");
    return result;
}

} // namespace TolvaCore
