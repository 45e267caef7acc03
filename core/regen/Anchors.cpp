/*
 * Walks the face and edge references held inside an operation, measures the geometry behind them,
 * and later uses those measurements to find the same faces and edges on a changed shape. Listing
 * and rewriting share one visitor, so both meet the references in the same order. Measuring turns
 * that list into anchors; resolving walks the operation again, pairs each reference with its
 * anchor through a running cursor, and scores candidates on the current shape. No state survives
 * between calls, and a reference that cannot be found again keeps the index it had.
 */
#include "core/regen/Anchors.h"

#include <algorithm>
#include <cmath>

namespace TolvaCore::Anchors {

using namespace TolvaKernel;

namespace {

// A stored index is kept without a scan when it scores below this.
constexpr double keepScore = 1e-6;
// Candidates scoring this or more are not the anchored face or edge.
constexpr double matchScore = 2;
// Smallest dot products of direction that still match (about 2.6°, 25.8° and 8.1°).
constexpr double flatFaceAlignment = 0.999;
constexpr double curvedFaceAlignment = 0.9;
constexpr double edgeAlignment = 0.99;
// Sizes are floored so a zero area or length never divides by zero.
constexpr double sizeFloor = 1e-12;

using Transform = std::function<int64_t(const Reference&)>;

// Works on the index in place: the current value goes to the transform inside a Reference, and the
// answer is cast back to the field's own type. Where that type is narrower than 64 bits, the
// transform has to answer with a value that fits.
template <class Index>
void visit(Anchor::Kind kind, const UUID& body, Index& index, const Transform& f) {
    index = Index(f({kind, body, int64_t(index)}));
}

// Only a plane taken from a body's face holds an index; the other alternatives pass through
// unchanged and are not reported.
void visitPlane(PlaneRef& plane, const Transform& f) {
    if (auto* face = std::get_if<PlaneRef::Face>(&plane.value)) visit(Anchor::Kind::face, face->body, face->face, f);
}

void visitPlane(std::optional<PlaneRef>& plane, const Transform& f) {
    if (plane) visitPlane(*plane, f);
}

void visitAxis(Revolve::Axis& axis, const Transform& f) {
    if (auto* edge = std::get_if<Revolve::Axis::Edge>(&axis.value))
        visit(Anchor::Kind::edge, edge->body, edge->index, f);
}

// Without a body the indexes refer to nothing, so they stay as they are and the transform is not
// called for them.
template <class Index>
void visitFaces(const std::optional<UUID>& body, std::vector<Index>& faces, const Transform& f) {
    if (!body) return;
    for (auto& face : faces) visit(Anchor::Kind::face, *body, face, f);
}

// The order of the visits inside each overload is the order of the reference list, which the
// cursor in resolveIndex counts along. std::visit needs an overload for each operation type, which
// is why those without references have empty ones. The transform is held by reference and must
// outlive the visitor.
struct Visitor {
    const Transform& f;
    void operator()(Sketch& r) const { visitPlane(r.plane, f); }
    void operator()(Extrude& r) const {
        for (auto& face : r.faces) visit(Anchor::Kind::face, face.body, face.face, f);
    }
    void operator()(Revolve& r) const {
        for (auto& face : r.faces) visit(Anchor::Kind::face, face.body, face.face, f);
        visitAxis(r.axis, f);
    }
    void operator()(Primitive& r) const { visitPlane(r.plane, f); }
    void operator()(EdgeTreatment& r) const {
        for (auto& edge : r.edges) visit(Anchor::Kind::edge, r.body, edge, f);
    }
    void operator()(BodyPattern& r) const { visitAxis(r.axis, f); }
    void operator()(Split& r) const { visitPlane(r.plane, f); }
    void operator()(Hole& r) const { visitPlane(r.plane, f); }
    void operator()(Shell& r) const { visitFaces(r.body, r.openFaces, f); }
    void operator()(Mirror& r) const { visitPlane(r.plane, f); }
    void operator()(ScrewThread& r) const {
        if (r.body && r.face) visit(Anchor::Kind::face, *r.body, *r.face, f);
    }
    void operator()(SurfaceTexture& r) const { visitFaces(r.body, r.faces, f); }
    void operator()(SurfaceWaves& r) const { visitFaces(r.body, r.faces, f); }
    // A variant holds one alternative at a time, so at most one of these two branches runs.
    void operator()(PlaceCopies& r) const {
        auto& placement = r.placement.value;
        if (auto* grid = std::get_if<PlaceCopies::Placement::Grid>(&placement)) visitPlane(grid->plane, f);
        if (auto* surface = std::get_if<PlaceCopies::Placement::Surface>(&placement))
            visitFaces(std::optional<UUID>(surface->body), surface->faces, f);
    }
    void operator()(DataBody& r) const { visitPlane(r.plane, f); }
    void operator()(FunctionBody& r) const { visitPlane(r.plane, f); }
    void operator()(MapImport& r) const { visitPlane(r.plane, f); }
    void operator()(FlowLines& r) const { visitPlane(r.plane, f); }
    void operator()(OffsetFaces& r) const { visitFaces(r.body, r.faces, f); }
    void operator()(GearSystem& r) const { visitPlane(r.plane, f); }
    // Operations without face or edge references.
    void operator()(Move&) const {}
    void operator()(Scale&) const {}
    void operator()(Combine&) const {}
    void operator()(Pipe&) const {}
    void operator()(Sweep&) const {}
    void operator()(Loft&) const {}
    void operator()(Rib&) const {}
    void operator()(Emboss&) const {}
    void operator()(MeshImport&) const {}
    void operator()(StepImport&) const {}
    void operator()(BrimEars&) const {}
};

// The pointer is borrowed from the map's ShapeRef and is good only while that entry lives. Null
// covers both an unknown body and an entry that holds no shape.
const Shape* shapeOf(const Shapes& shapes, const UUID& body) {
    const ShapeRef* shape = shapes.lookup(body);
    return shape ? shape->get() : nullptr;
}

} // namespace

FeatureOperation mapReferences(const FeatureOperation& operation, const Transform& transform) {
    FeatureOperation copy = operation;
    std::visit(Visitor{transform}, copy.value);
    return copy;
}

// Borrows the rewriting walk to make a list: the transform records each reference and gives its
// index back unchanged, and the copied operation is thrown away.
std::vector<Reference> references(const FeatureOperation& operation) {
    std::vector<Reference> list;
    mapReferences(operation, [&](const Reference& r) {
        list.push_back(r);
        return r.index;
    });
    return list;
}

std::vector<Anchor> measure(const FeatureOperation& operation, const Shapes& shapes) {
    std::vector<Anchor> anchors;
    for (const Reference& r : references(operation)) {
        const Shape* shape = shapeOf(shapes, r.body);
        // The range is tested before the casts to int below; otherwise an index of 4294967296
        // would wrap to 0 and measure an unrelated face. Skipped references leave no gap, so the
        // anchor list can be shorter than the reference list.
        if (!shape || r.index < INT32_MIN || r.index > INT32_MAX) continue;
        if (r.kind == Anchor::Kind::face) {
            if (auto props = shape->propsOfFace(int(r.index)))
                anchors.push_back({r.kind, r.body, r.index, props->centre, props->normal, props->area});
        } else if (auto props = shape->propsOfEdge(int(r.index))) {
            anchors.push_back({r.kind, r.body, r.index, props->middle, props->tangent, props->length});
        }
    }
    return anchors;
}

// Adds the logarithm of the size ratio to the distance moved, taken relative to the size. A face
// anchored with area 100 that now has area 200 and a centre 5 away scores ln 2 + 5/10, about 1.19,
// which is still under matchScore. The logarithm makes doubling and halving cost the same.
std::optional<double> score(const Anchor& anchor, int64_t candidate, const Shape& shape) {
    if (candidate < 0 || candidate > INT32_MAX) return std::nullopt;
    const int i = int(candidate);
    double measured = 0, scale = 0;
    Vec3 at;
    if (anchor.kind == Anchor::Kind::edge) {
        auto props = shape.propsOfEdge(i);
        // The absolute value lets an edge match when its tangent runs the other way. Faces keep
        // the sign of the normal, so the opposite side of a plate does not match. The negated
        // comparison also turns away NaN.
        if (!props || !(std::abs(dot(props->tangent, anchor.direction)) > edgeAlignment)) return std::nullopt;
        measured = props->length;
        scale = anchor.size;
        at = props->middle;
    } else {
        auto props = shape.propsOfFace(i);
        if (!props) return std::nullopt;
        const double threshold = shape.plane(i) ? flatFaceAlignment : curvedFaceAlignment;
        if (!(dot(props->normal, anchor.direction) > threshold)) return std::nullopt;
        measured = props->area;
        // The square root turns an area into a length, so that dividing a distance by it gives a
        // plain ratio.
        scale = std::sqrt(anchor.size);
        at = props->centre;
    }
    const double m = std::max(measured, sizeFloor), s = std::max(anchor.size, sizeFloor);
    // The scale is held at 1 or more, so tiny features do not magnify small shifts: an edge of
    // length 0.2 that moved by 0.5 adds 0.5, not 2.5.
    return std::abs(std::log(m / s)) + length(at - anchor.point) / std::max(scale, 1.0);
}

std::optional<int64_t> find(const Anchor& anchor, const Shape& shape) {
    const int64_t n = anchor.kind == Anchor::Kind::edge ? shape.edgeCount() : shape.faceCount();
    // The stored index wins at once on a near-perfect score, even if an equal twin has a lower
    // index. A negative index gets past this test but is refused by score.
    if (anchor.index < n) {
        auto s = score(anchor, anchor.index, shape);
        if (s && *s < keepScore) return anchor.index;
    }
    std::optional<int64_t> best;
    double bestScore = matchScore;
    for (int64_t i = 0; i < n; ++i) {
        auto s = score(anchor, i, shape);
        // The strict comparison gives ties to the lowest index and leaves out scores of exactly
        // matchScore. Size alone reaches that limit when it changes by a factor of e², about 7.4.
        if (s && *s < bestScore) {
            best = i;
            bestScore = *s;
        }
    }
    return best;
}

int64_t resolveIndex(const Reference& reference, size_t& cursor, const std::vector<Anchor>& anchors,
                     const Shapes& shapes) {
    auto matches = [&](const Anchor& a) {
        return a.kind == reference.kind && a.body == reference.body && a.index == reference.index;
    };
    const Anchor* anchor = nullptr;
    // The anchor at the cursor is tried first, and the whole list is searched only when it does
    // not fit. If B of references A, B, C could not be measured, the anchors are A, C; the cursor
    // is then past the end at C, and the search finds it.
    if (cursor < anchors.size() && matches(anchors[cursor])) {
        anchor = &anchors[cursor];
    } else {
        auto it = std::find_if(anchors.begin(), anchors.end(), matches);
        if (it != anchors.end()) anchor = &*it;
    }
    // Advances whether or not an anchor matched, because it counts references and not anchors.
    ++cursor;
    if (!anchor) return reference.index;
    const Shape* shape = shapeOf(shapes, reference.body);
    if (!shape) return reference.index;
    return find(*anchor, *shape).value_or(reference.index);
}

FeatureOperation resolve(const FeatureOperation& operation, const std::vector<Anchor>& anchors, const Shapes& shapes) {
    size_t cursor = 0;
    return mapReferences(operation, [&](const Reference& r) { return resolveIndex(r, cursor, anchors, shapes); });
}

} // namespace TolvaCore::Anchors
