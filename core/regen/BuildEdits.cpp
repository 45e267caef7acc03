// Branches of the feature builder that change existing bodies: edge treatments, moves,
// patterns, scaling, combining and mirroring.
#include <algorithm>

#include "core/regen/BuilderInternal.h"
#include "kernel/core/Kernel.h"
#include "kernel/modelling/Booleans.h"

namespace TolvaCore::Regen {

using namespace TolvaKernel;

namespace {
// Scale factors at or below this flatten a body.
constexpr double minimumScale = 1e-6;

const char* selectBodies = "Select one or more bodies.";

// Turns a missing body into a Failure with the caller's wording, so the result can be dereferenced
// without another check.
ShapeRef required(const State& state, const UUID& body, const char* message) {
    ShapeRef shape = state.shape(body);
    if (!shape) throw Failure(message);
    return shape;
}

// Files one new body under the step's id, made of the shapes fused in order.
void addFused(const Step& step, const std::vector<ShapeRef>& shapes) {
    // Fusing comes before either write, so if it throws, the id is not left in the order without a
    // shape.
    ShapeRef fused = fuseInOrder(shapes);
    step.state.order.append(step.id);
    step.state.shapes.set(step.id, fused);
}
} // namespace

// The body is looked up before the edge list is checked, so a missing body fails the step even
// when no edges are selected.
FeatureStatus buildEdgeTreatment(const Step& step, const EdgeTreatment& treatment, bool fillet) {
    ShapeRef shape = required(step.state, treatment.body, "The body for this feature no longer exists.");
    if (treatment.edges.empty()) return FeatureStatus::warning("Select one or more edges.");
    // Edges count from 0 but the message counts from 1: on a shape with 4 edges, index 4 is
    // reported as edge 5. The widening to 64 bits keeps the addition from overflowing.
    for (int e : treatment.edges)
        if (e < 0 || e >= shape->edgeCount())
            throw Failure("Edge " + std::to_string(int64_t(e) + 1) + " no longer exists after earlier changes.");
    if (fillet) {
        // The entry is keyed by the step, not the body. When the service gives no result, an entry
        // already stored for this step is removed; chamfers do not touch the map.
        if (auto bed = step.services.bedFillet(treatment, *shape))
            step.state.bedFillets.set(step.id, *bed);
        else
            step.state.bedFillets.erase(step.id);
    }
    requireFinite({treatment.value});
    // The result replaces the shape under the body's own id, so later steps go on finding it there
    // and the body order stays the same.
    step.state.shapes.set(treatment.body, fillet ? step.services.fillet(*shape, treatment.edges, treatment.value)
                                                 : step.services.chamfer(*shape, treatment.edges, treatment.value));
    return FeatureStatus::ok();
}

// Moving replaces each shape under its own id, while copying leaves the originals alone and
// gathers the moved shapes for one new body.
FeatureStatus buildMove(const Step& step, const Move& move) {
    if (move.bodies.empty()) return FeatureStatus::warning(selectBodies);
    requireFinite(move.translation);
    requireFinite(move.rotation);
    requireFinite(move.pivot);
    const auto m = move.matrix();
    std::vector<ShapeRef> copies;
    for (const UUID& id : move.bodies) {
        // The shape is read from the state on each pass, so when not copying, an id listed twice
        // is moved twice.
        ShapeRef moved = Kernel::transform(*required(step.state, id, "A body to move no longer exists."), m);
        if (move.copy)
            copies.push_back(moved);
        else
            step.state.shapes.set(id, moved);
    }
    // Every listed body is copied, the copies fused into the one new body in order.
    if (move.copy) addFused(step, copies);
    return FeatureStatus::ok();
}

FeatureStatus buildPattern(const Step& step, const BodyPattern& pattern) {
    if (pattern.bodies.empty()) return FeatureStatus::warning(selectBodies);
    requireFinite({pattern.spacing1, pattern.spacing2, pattern.sweep});
    // The z axis through the origin is only a default; a circular pattern replaces it with the
    // axis picked in the record.
    Axis axis{{0, 0, 0}, {0, 0, 1}};
    if (pattern.kind == BodyPattern::Kind::circular)
        axis = revolveAxis(pattern.axis, std::nullopt, step.project, step.state);
    const auto motions = pattern.motions(axis.origin, axis.direction);
    // Stopping here means the fusions below have at least one moved shape to work on.
    if (motions.empty()) return FeatureStatus::warning("Set more than one instance.");
    std::vector<ShapeRef> copies;
    for (const UUID& id : pattern.bodies) {
        ShapeRef shape = required(step.state, id, "A body to pattern no longer exists.");
        std::vector<ShapeRef> moved;
        for (const auto& m : motions) moved.push_back(Kernel::transform(*shape, m));
        // With 2 bodies and 3 motions, joining gives two bodies, each fused from its original and
        // 3 moved shapes. Without joining, both originals stay and the 6 moved shapes become one
        // new body.
        if (pattern.join) {
            moved.insert(moved.begin(), shape);
            step.state.shapes.set(id, fuseInOrder(moved));
        } else {
            copies.insert(copies.end(), moved.begin(), moved.end());
        }
    }
    if (!pattern.join) addFused(step, copies);
    return FeatureStatus::ok();
}

FeatureStatus buildScale(const Step& step, const Scale& scale) {
    if (scale.bodies.empty()) return FeatureStatus::warning(selectBodies);
    const Vec3& f = scale.factors;
    // Written as negated comparisons so that NaN fails as well as zero and negative factors.
    // Infinity gets through, which leaves it to the finite check that follows.
    if (!(f.x > minimumScale) || !(f.y > minimumScale) || !(f.z > minimumScale))
        throw Failure("Scale factors must be greater than 0.");
    requireFinite(f);
    requireFinite(scale.pivot);
    const auto m = scale.matrix();
    for (const UUID& id : scale.bodies)
        step.state.shapes.set(id, Kernel::transform(*required(step.state, id, "A body to scale no longer exists."), m));
    return FeatureStatus::ok();
}

FeatureStatus buildCombine(const Step& step, const Combine& record) {
    if (!record.target) return FeatureStatus::warning("Select the target body.");
    std::vector<UUID> tools;
    // The target is dropped from its own tools; otherwise a cut would subtract the body from
    // itself, and the clean-up at the end would erase the result.
    for (const UUID& id : record.tools)
        if (id != *record.target) tools.push_back(id);
    if (tools.empty()) return FeatureStatus::warning("Select the tool bodies.");
    ShapeRef result = required(step.state, *record.target, "The target body no longer exists.");
    // Modes other than cut and intersect end up as a fusion.
    const BooleanOp op = record.operation == ResultMode::cut         ? BooleanOp::cut
                         : record.operation == ResultMode::intersect ? BooleanOp::common
                                                                     : BooleanOp::fuse;
    // The tools are applied one after another to a running result, so an intersection keeps only
    // what all the bodies share. The state is not written until the last tool has succeeded.
    for (const UUID& id : tools)
        result = Kernel::boolean(*result, *required(step.state, id, "A tool body no longer exists."), op);
    // Checked before the result is stored, so a failed combination leaves the target and the tools
    // as they were.
    if (result->solidCount() == 0)
        throw Failure(record.operation == ResultMode::cut ? "This cut would remove the whole body."
                                                          : "The bodies do not overlap.");
    step.state.shapes.set(*record.target, result);
    if (!record.keepTools)
        for (const UUID& id : tools) {
            // A body is listed in both the shapes and the order, so a used-up tool has to leave
            // both.
            step.state.shapes.erase(id);
            step.state.order.erase(id);
        }
    return FeatureStatus::ok();
}

FeatureStatus buildMirror(const Step& step, const Mirror& mirror) {
    if (mirror.bodies.empty()) return FeatureStatus::warning("Select the bodies to mirror.");
    if (!mirror.plane) return FeatureStatus::warning("Select the mirror plane or a flat face.");
    // The matrix is fixed before any body changes. If the mirror plane is a face of a body being
    // mirrored, its position is read from the shape as it was before this step.
    const auto m = Mirror::matrix(sketchPlane(*mirror.plane, step.state));
    std::vector<ShapeRef> copies;
    for (const UUID& id : mirror.bodies) {
        ShapeRef shape = required(step.state, id, "A body to mirror no longer exists.");
        ShapeRef mirrored = Kernel::transform(*shape, m);
        // Joining fuses each body with its own image under the same id; otherwise the images of
        // all the bodies are fused into a single new one.
        if (mirror.join)
            step.state.shapes.set(id, Kernel::boolean(*shape, *mirrored, BooleanOp::fuse));
        else
            copies.push_back(mirrored);
    }
    if (!mirror.join) addFused(step, copies);
    return FeatureStatus::ok();
}

} // namespace TolvaCore::Regen
