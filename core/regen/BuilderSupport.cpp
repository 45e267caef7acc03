// Support shared by the feature builder: sketch planes and profiles, result modes and targets.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/regen/BuilderInternal.h"
#include "kernel/core/KernelError.h"
#include "kernel/modelling/Arrangement.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/core/Kernel.h"
#include "core/sketch/SketchProfiles.h"

namespace TolvaCore::Regen {

using namespace TolvaKernel;

namespace {
// Boxes closer than this still count as overlapping.
constexpr double boxGap = 0.001;
// A common part or embossed piece of this volume or less is nothing.
constexpr double volumeTolerance = 1e-9;
// Sketch curve ends this close join into a loop.
constexpr double loopTolerance = 1e-6;
} // namespace

// The overloads below all end here, so a NaN or infinity stops the step with a readable failure
// before it enters a geometry calculation.
void requireFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) throw Failure("This step holds a value that is not a finite number.");
}
void requireFinite(Vec2 v) { requireFinite({v.x, v.y}); }
void requireFinite(const Vec3& v) { requireFinite({v.x, v.y, v.z}); }
void requireFinite(const std::vector<Segment>& curves) {
    for (const Segment& s : curves)
        std::visit(
            [](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                // The last branch takes the segment kind that is left, described by centre, major
                // and minor. A new kind without those members will not compile until it gets a
                // branch of its own.
                if constexpr (std::is_same_v<T, Segment::Line>)
                    requireFinite({c.a.x, c.a.y, c.b.x, c.b.y});
                else if constexpr (std::is_same_v<T, Segment::Arc>)
                    requireFinite({c.center.x, c.center.y, c.from.x, c.from.y, c.to.x, c.to.y});
                else if constexpr (std::is_same_v<T, Segment::Circle>)
                    requireFinite({c.center.x, c.center.y, c.radius});
                else if constexpr (std::is_same_v<T, Segment::Bezier>)
                    requireFinite({c.p0.x, c.p0.y, c.p1.x, c.p1.y, c.p2.x, c.p2.y, c.p3.x, c.p3.y});
                else
                    requireFinite({c.center.x, c.center.y, c.major.x, c.major.y, c.minor});
            },
            s.value);
}

// Indices count from 0 but the message counts from 1, so index 0 reads as "Face 1". The tail is
// appended as it is and must bring its own leading space.
void failMissingFace(int64_t index, const std::string& tail) {
    throw Failure("Face " + std::to_string(index + 1) + " no longer exists after earlier changes." + tail);
}

// Walks the creation order backwards and skips ids that no longer have a shape, so the answer can
// be older than the last id in the list.
std::optional<UUID> lastBodyMade(const State& state) {
    for (auto it = state.order.rbegin(); it != state.order.rend(); ++it)
        if (state.shape(*it)) return *it;
    return std::nullopt;
}

// Throws only for a file known to be unreadable. A name found in neither list passes, and
// attachment then reports it as missing.
void requireReadable(const Step& step, const std::string& name, const std::string& kind) {
    const auto& unreadable = step.project.unreadableAttachments;
    if (const auto file = unreadable.find(name); file != unreadable.end() && !step.project.attachments.count(name))
        throw Failure(kind + " “" + name + "” could not be read: " + file->second + ".");
}

// Asks requireReadable first so that the reason for a failed read wins over the plain "missing"
// message. The result refers to the project's own entry and must not outlive it.
const SharedBytes& attachment(const Step& step, const std::string& name, const std::string& kind) {
    requireReadable(step, name, kind);
    const auto file = step.project.attachments.find(name);
    if (file == step.project.attachments.end()) throw Failure(kind + " “" + name + "” is missing from the project.");
    return file->second;
}

FeatureStatus notesStatus(const std::vector<std::string>& notes) {
    if (notes.empty()) return FeatureStatus::ok();
    std::string text;
    for (const auto& note : notes) text += (text.empty() ? "" : " ") + note;
    return FeatureStatus::warning(text);
}

// A standard plane depends on no body. A face plane is read from the body's shape in the current
// state, so it follows what earlier steps did to that body and fails when the face is gone or no
// longer flat.
Plane sketchPlane(const PlaneRef& ref, const State& state) {
    if (auto* standard = std::get_if<PlaneRef::Standard>(&ref.value)) {
        requireFinite({standard->offset});
        return plane(standard->plane).offset(standard->offset);
    }
    const auto& face = ref.get<PlaneRef::Face>();
    requireFinite({face.offset});
    ShapeRef shape = state.shape(face.body);
    if (!shape) throw Failure("The body under this sketch no longer exists.");
    auto p = shape->plane(face.face);
    if (!p) throw Failure("The face under this sketch changed or is no longer flat.");
    return p->offset(face.offset);
}

// Needs both the sketch feature in the project and its plane in the state, which is why a sketch
// that failed or comes later is refused. The returned sketch pointer leads into the feature, so
// the project must stay unchanged while it is used.
SketchAndPlane sketchAndPlane(const UUID& id, const Project& project, const State& state) {
    const Feature* feature = project[id];
    if (!feature || !feature->operation.is<Sketch>()) throw Failure("The sketch was deleted.");
    auto it = state.planes.find(id);
    if (it == state.planes.end()) throw Failure("The sketch failed or comes later in the timeline.");
    return {&feature->operation.get<Sketch>(), it->second};
}

// Reports the body named by the sketch's face reference without checking that it still has a
// shape. A deleted sketch or one on a standard plane gives nothing.
std::optional<UUID> sketchBody(const UUID& id, const Project& project) {
    const Feature* feature = project[id];
    if (!feature || !feature->operation.is<Sketch>()) return std::nullopt;
    const PlaneRef& plane = feature->operation.get<Sketch>().plane;
    if (!plane.is<PlaneRef::Face>()) return std::nullopt;
    return plane.get<PlaneRef::Face>().body;
}

// Returns null for a standard plane, which has no face; callers must expect that. A missing body
// or an index outside the face list throws instead.
ShapeRef faceShape(const PlaneRef& ref, const State& state) {
    if (!ref.is<PlaneRef::Face>()) return nullptr;
    const auto& face = ref.get<PlaneRef::Face>();
    requireFinite({face.offset});
    ShapeRef shape = state.shape(face.body);
    if (!shape || face.face < 0 || face.face >= shape->faceCount())
        throw Failure("The face under this feature no longer exists.");
    ShapeRef single = shape->faces().at(size_t(face.face));
    auto p = shape->plane(face.face);
    // A face that is not flat has no single normal to move along, so it is returned where it is.
    if (face.offset == 0 || !p) return single;
    return Kernel::translate(*single, p->normal * face.offset);
}

std::vector<SketchEntity> drawnEntities(const std::vector<SketchEntity>& entities) {
    std::vector<SketchEntity> drawn;
    for (const auto& e : entities)
        if (!e.construction) drawn.push_back(e);
    return drawn;
}

std::vector<Segment> segments(const std::vector<SketchEntity>& entities) {
    std::vector<Segment> all;
    for (const auto& e : entities) {
        auto s = e.geometry.segments();
        all.insert(all.end(), s.begin(), s.end());
    }
    return all;
}

std::vector<SketchRegion> regions(const std::vector<ShapeRef>& faces, const Plane& plane) {
    std::vector<SketchRegion> list;
    list.reserve(faces.size());
    for (const auto& face : faces) list.push_back(SketchRegion::make(face, plane));
    return list;
}

// Keeps three consecutive points per triangle, so corners shared by neighbouring triangles occur
// more than once.
std::vector<Vec2> allTriangles(const std::vector<SketchRegion>& regions) {
    std::vector<Vec2> points;
    for (const auto& r : regions) points.insert(points.end(), r.triangles().begin(), r.triangles().end());
    return points;
}

std::vector<Vec2> localPoints(const std::vector<uint32_t>& indices, const Plane& plane,
                              const std::vector<Vec3f>& positions) {
    std::vector<Vec2> points;
    points.reserve(indices.size());
    for (uint32_t i : indices) {
        // at() throws on an index beyond the positions instead of reading past them.
        const Vec3f& p = positions.at(i);
        points.push_back(plane.local(Vec3{double(p.x), double(p.y), double(p.z)}));
    }
    return points;
}

// Works in two ways: without points the closed loops of the whole sketch make the face, and with
// points each one selects the region it lies in and the selected faces are fused. A point that
// hits no region fails the step, so a changed sketch does not silently drop part of the profile.
ShapeRef profileFace(const Sketch& sketch, const Plane& plane, const std::vector<Vec2>& points,
                     const std::vector<SketchRegion>& regions) {
    if (points.empty()) {
        auto loops = sketch.profiles(loopTolerance).loops;
        if (loops.empty()) throw Failure("Select one or more closed profiles.");
        for (const auto& loop : loops) requireFinite(loop);
        return Kernel::face(plane, loops);
    }
    std::vector<ShapeRef> faces;
    for (Vec2 p : points) {
        // Points on an edge count as inside, so a point on the border of two regions takes the one
        // listed first.
        auto region =
            std::find_if(regions.begin(), regions.end(), [&](const SketchRegion& r) { return r.contains(p); });
        if (region == regions.end())
            throw Failure(
                "A selected profile no longer exists after the sketch changed. Edit the feature and pick it again.");
        // Two points in one region yield the same face, which is kept once so that it is not fused
        // with itself.
        if (std::find(faces.begin(), faces.end(), region->face()) == faces.end()) faces.push_back(region->face());
    }
    return fuseInOrder(faces);
}

// profiles must not be empty, as its first entry decides the sketch. Entries from other sketches
// are skipped.
ProfileFace pickedProfileFace(const std::vector<ProfileRef>& profiles, const Project& project, const State& state) {
    const UUID& sketch = profiles.front().sketch;
    auto sp = sketchAndPlane(sketch, project, state);
    std::vector<Vec2> points;
    for (const auto& p : profiles)
        if (p.sketch == sketch) points.push_back(p.point);
    auto it = state.regions.find(sketch);
    // An empty list that outlives the call lets the choice below bind by reference without copying
    // the regions. With it, profileFace fails on the first picked point.
    static const std::vector<SketchRegion> none;
    return {profileFace(*sp.sketch, sp.plane, points, it == state.regions.end() ? none : it->second), sp.plane};
}

bool holdsProfilePoint(const SketchRegion& region, const Revolve& revolve) {
    return std::any_of(revolve.profiles.begin(), revolve.profiles.end(), [&](Vec2 p) { return region.contains(p); });
}

// Looks for the body to work on in a fixed order: the given target, then autoTarget, then the last
// body made. The result replaces that body's shape under its own id, so its place in the creation
// order stays; only a new body is stored under the step's id.
void combine(const ShapeRef& shape, ResultMode mode, const std::optional<UUID>& target,
             const std::optional<UUID>& defaultTarget, const UUID& id, State& state) {
    auto addNew = [&] {
        state.order.append(id);
        state.shapes.set(id, shape);
    };
    if (mode == ResultMode::newBody) return addNew();
    std::optional<UUID> body = target;
    if (!body) body = autoTarget(*shape, defaultTarget, state);
    if (!body) body = lastBodyMade(state);
    ShapeRef current = body ? state.shape(*body) : nullptr;
    // Also true when the given target has lost its shape. A join then becomes a new body, while
    // cut and intersect have nothing to work on.
    if (!current) {
        if (mode == ResultMode::join) return addNew();
        throw Failure(mode == ResultMode::cut ? "There is no body to cut." : "There is no body to intersect with.");
    }
    const BooleanOp op = mode == ResultMode::join  ? BooleanOp::fuse
                         : mode == ResultMode::cut ? BooleanOp::cut
                                                   : BooleanOp::common;
    ShapeRef result = Kernel::boolean(*current, *shape, op);
    // Checked before the state is written, so a failing step leaves the body as it was.
    if (result->solidCount() < 1)
        throw Failure(mode == ResultMode::cut ? "This cut would remove the whole body." : "The shapes do not overlap.");
    state.shapes.set(*body, result);
}

bool boxesOverlap(const UUID& body, const Shape::Bounds& b, const State& state) {
    ShapeRef shape = state.shape(body);
    if (!shape) return false;
    const auto a = shape->bounds();
    // The smallest overlap along the three axes, negative when the boxes are apart. Boxes ending
    // and starting at x = 10 give 0 and count as overlapping; a distance of 0.0005 still does,
    // 0.002 does not.
    const double gap = std::min({std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x),
                                 std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y),
                                 std::min(a.max.z, b.max.z) - std::max(a.min.z, b.min.z)});
    return gap > -boxGap;
}

// Narrows the choice from cheap to costly tests: the preferred body if its box overlaps, then a
// single overlapping box, then the largest shared volume, then contact. Nothing is returned only
// if no box overlaps.
std::optional<UUID> autoTarget(const Shape& shape, const std::optional<UUID>& near, const State& state) {
    const auto bounds = shape.bounds();
    if (near && boxesOverlap(*near, bounds, state)) return near;
    std::vector<UUID> candidates;
    for (const UUID& id : state.order)
        if (boxesOverlap(id, bounds, state)) candidates.push_back(id);
    if (candidates.empty()) return std::nullopt;
    if (candidates.size() == 1) return candidates.front();
    // Starting below zero makes the first candidate the best even at volume 0, so best is set
    // before it is read. On equal volumes the earlier body stays.
    double bestVolume = -1;
    const UUID* best = nullptr;
    for (const UUID& id : candidates) {
        double volume = 0;
        try {
            volume = Kernel::boolean(*state.shape(id), shape, BooleanOp::common)->volume();
        } catch (const KernelError&) {}
        if (volume > bestVolume) {
            bestVolume = volume;
            best = &id;
        }
    }
    if (bestVolume > volumeTolerance) return *best;
    // No candidate shares volume, so look for one that touches. A block resting on a one-solid
    // body fuses to one solid and matches; a block apart from it gives two and does not.
    for (const UUID& id : candidates) {
        const Shape& body = *state.shape(id);
        try {
            if (Kernel::boolean(body, shape, BooleanOp::fuse)->solidCount() <= body.solidCount()) return id;
        } catch (const KernelError&) {}
    }
    // Without contact either, the earliest body with an overlapping box is taken.
    return candidates.front();
}

// Needs at least one shape, since at(0) throws on an empty list. A single shape comes back as it
// is, without a boolean.
ShapeRef fuseInOrder(const std::vector<ShapeRef>& shapes) {
    ShapeRef result = shapes.at(0);
    for (size_t i = 1; i < shapes.size(); ++i) result = Kernel::boolean(*result, *shapes[i], BooleanOp::fuse);
    return result;
}

std::vector<ShapeRef> transformed(const std::vector<ShapeRef>& shapes, const std::vector<double>& matrix) {
    std::vector<ShapeRef> moved;
    moved.reserve(shapes.size());
    for (const auto& s : shapes) moved.push_back(Kernel::transform(*s, matrix));
    return moved;
}

void placeEmbossed(const ShapeRef& shape, const UUID& id, State& state) {
    // Written as a negated comparison so that a NaN volume is refused too.
    if (!(shape->volume() > volumeTolerance)) throw Failure("The profiles do not lie over the body.");
    // An id already in the order keeps its place and only its shape is replaced.
    if (!state.order.contains(id)) state.order.append(id);
    state.shapes.set(id, shape);
}

// Measures how much of the profile, swept by distance along direction, lies inside the body.
// Kernel errors are not caught here, unlike in autoTarget.
double overlapVolume(const Shape& body, const Shape& profile, const Vec3& direction, double distance) {
    ShapeRef prism = Kernel::extrude(profile, direction, distance, false);
    return Kernel::boolean(body, *prism, BooleanOp::common)->volume();
}

// Only an exact colour match counts; a colour outside the palette gives nothing, the same as no
// info.
std::optional<int> paletteIndex(const BodyInfo* info) {
    if (!info) return std::nullopt;
    const auto& palette = BodyInfo::palette();
    for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == info->color) return int(i);
    return std::nullopt;
}

} // namespace TolvaCore::Regen
