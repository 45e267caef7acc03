// Branches of the feature builder that take bodies from outside or make several at once: mesh
// and STEP imports and splits.
#include <algorithm>

#include "core/regen/BuilderInternal.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/MeshSolid.h"
#include "kernel/modelling/Primitives.h"

namespace TolvaCore::Regen {

using namespace TolvaKernel;

namespace {
// The half-space box of a plane split is this many body diagonals wide, plus a margin.
constexpr double halfSpaceScale = 4;
// With the scale this makes a body with a diagonal of 50 get a box of 4 * 50 + 10 = 210, and the
// box keeps a real size however small the body is.
constexpr double halfSpaceMargin = 10;

// The index wraps round, so callers may count on past the last colour: in a palette of 8, n = 10
// gives entry 2. The palette must hold at least one colour, since its size is the divisor.
const Vec3f& paletteColor(int n) {
    const auto& palette = BodyInfo::palette();
    return palette[size_t(n) % palette.size()];
}

// Keeps the order free of duplicates when a piece id is already listed. A repeated id keeps its
// old place.
void addOnce(SharedList<UUID>& order, const UUID& id) {
    if (!order.contains(id)) order.append(id);
}

// The name and palette start of the pieces of a split body.
struct PieceNaming {
    std::string name;
    int base;
};
// A body without an entry in the project is still split: its pieces are then named from "Body" and
// count their colours from palette entry 0.
PieceNaming pieceNaming(const Project& project, const UUID& body) {
    auto it = project.bodies.find(body);
    const BodyInfo* info = it == project.bodies.end() ? nullptr : &it->second;
    return {info ? info->name : "Body", paletteIndex(info).value_or(0)};
}

// Adds the piece number to the body's own palette entry, so neighbouring pieces differ in colour:
// with base 3, piece 2 takes entry 5, wrapped by paletteColor.
BodyInfo pieceInfo(const PieceNaming& naming, const std::string& suffix, int i) {
    return {naming.name + " " + suffix, paletteColor(naming.base + i), false, std::nullopt};
}

// Cuts a body into pieces that fit a print bed. A missing choice of body is only a warning, while
// a chosen body that has lost its shape fails the step. All checks and the split itself run before
// the first write to the state.
FeatureStatus splitBed(const Step& step, const Split& split) {
    if (!split.body) return FeatureStatus::warning("Select the body to split.");
    ShapeRef shape = step.state.shape(*split.body);
    if (!shape) throw Failure("The body to split no longer exists.");
    if (!split.bed) throw Failure("The split has no bed size.");
    requireFinite(split.bed->piece);
    requireFinite({split.apart});
    auto out = step.services.bedSplit(*shape, *split.bed, split.connector,
                                      connectorGap(split.connector, step.project).value_or(0), split.apart);
    const PieceNaming naming = pieceNaming(step.project, *split.body);
    step.state.bedLayouts.set(step.id, out.layout);
    for (size_t i = 0; i < out.pieces.size(); ++i) {
        const UUID id = Split::partID(int(i), step.id, *split.body);
        step.state.shapes.set(id, out.pieces[i]);
        // Piece 0 only has its shape stored. It gets no new place in the order and no name or
        // colour of its own here.
        if (i == 0) continue;
        addOnce(step.state.order, id);
        // The layout may carry fewer labels than there are pieces. The rest are numbered from 1,
        // so the piece at index 3 becomes "4".
        const std::string label = i < out.layout.labels.size() ? out.layout.labels[i] : std::to_string(i + 1);
        step.state.partInfo.set(id, pieceInfo(naming, label, int(i)));
    }
    return notesStatus(out.notes);
}

// The split is taken by value because its clearance is replaced by the one worked out from the
// project's fit settings, and jointSplit reads it from there. The record in the project stays as
// it was.
FeatureStatus splitCurves(const Step& step, Split split) {
    split.clearance = split.clearanceFor(step.project.fitSettings());
    if (!split.body) return FeatureStatus::warning("Select the body to split.");
    // The whole-sketch mode needs only the reference that names the sketch, so an empty curve list
    // is accepted there. The curves mode needs at least one curve.
    if (!split.curves || (split.mode == Split::Mode::curves && split.curves->curves.empty()))
        return FeatureStatus::warning(split.mode == Split::Mode::wholeSketch
                                          ? "Click a curve of the sketch to split along."
                                          : "Click a sketch curve to split along (Shift-click for more).");
    ShapeRef shape = step.state.shape(*split.body);
    if (!shape) throw Failure("The body to split no longer exists.");
    auto sp = sketchAndPlane(split.curves->sketch, step.project, step.state);
    // A lock size that is no number reaches the joint split, which refuses it as holding nothing.
    requireFinite({split.clearance, split.minWall, split.cornerRound});
    auto out = step.services.jointSplit(*shape, split, *sp.sketch, sp.plane);
    const PieceNaming naming = pieceNaming(step.project, *split.body);
    step.state.layouts.set(step.id, out.layout);
    for (size_t i = 0; i < out.pieces.size(); ++i) {
        const UUID id = Split::partID(int(i), step.id, *split.body);
        step.state.shapes.set(id, out.pieces[i]);
        if (i >= 1) addOnce(step.state.order, id);
        // The piece at index 1 enters the order without a name or colour set here. From index 2 on
        // they are set, so the third piece of "Lid" is called "Lid 3".
        if (i >= 2) step.state.partInfo.set(id, pieceInfo(naming, std::to_string(i + 1), int(i)));
    }
    return notesStatus(out.notes);
}

FeatureStatus splitPlane(const Step& step, const Split& split) {
    // A copy, so that the clearance from the fit settings can be filled in without changing the
    // record.
    std::optional<TwistLock> twist = split.twist;
    if (twist) twist->clearance = twist->clearanceFor(step.project.fitSettings());
    if (!split.body) return FeatureStatus::warning("Select the body to split.");
    if (!split.plane) return FeatureStatus::warning("Select a plane or a flat face to split with.");
    ShapeRef shape = step.state.shape(*split.body);
    if (!shape) throw Failure("The body to split no longer exists.");
    const Plane P = sketchPlane(*split.plane, step.state);

    const auto b = shape->bounds();
    // The box reaches size / 2 to each side of p0 and the full size along the normal. When the
    // plane passes through the body's bounds, p0 is at most half a diagonal from their centre, so
    // the box covers everything on its side of the plane.
    const double size = halfSpaceScale * length(b.max - b.min) + halfSpaceMargin;
    const Vec3 centre = (b.min + b.max) * 0.5;
    // Drops the centre of the bounds onto the plane: with the centre at (0, 0, 15) and a level
    // plane at height 10, p0 is (0, 0, 10). This keeps the box over the body even when the plane's
    // origin is far away.
    const Vec3 p0 = centre - P.normal * dot(centre - P.origin, P.normal);
    const Plane frame = Plane::make(p0 - P.xDir * (size / 2) - P.yDir() * (size / 2), P.normal, P.xDir);
    ShapeRef box = Kernel::box({size, size, size}, frame);
    // The part on the side the normal points to is kept under the body's id. The rest becomes the
    // new body under the step's id.
    ShapeRef keep = Kernel::boolean(*shape, *box, BooleanOp::common);
    ShapeRef other = Kernel::boolean(*shape, *box, BooleanOp::cut);
    if (keep->solidCount() < 1 || other->solidCount() < 1) throw Failure("The plane does not cut through this body.");

    std::vector<std::string> warnings;
    // A twist lock takes precedence: when one is set, the connector is not looked at.
    if (twist) {
        requireFinite({twist->turn, twist->clearance, twist->size.value_or(0)});
        auto out = step.services.twistLock(*twist, keep, other, P);
        // The pieces come back in the order they were passed in, and swapping them would swap the
        // two bodies' ids.
        keep = out.pieces.at(0);
        other = out.pieces.at(1);
        warnings = out.notes;
    } else if (split.connector) {
        const SplitConnector& c = *split.connector;
        requireFinite({c.diameter, c.depth});
        auto drilled = step.services.drillConnectors(c, step.project.fitSettings().gap(c.fit), keep, other, P);
        if (drilled.placed == 0)
            warnings.push_back(std::string("There is no room for ") +
                               (c.kind == SplitConnector::Kind::pin ? "pins" : "magnets") + " on this cut.");
        else if (drilled.someLeftOut)
            warnings.push_back("Some connectors were left out where the parts are too thin or narrow for them.");
    }
    // The state changes only here, so a failure in the cut or the connectors leaves the body
    // whole.
    step.state.shapes.set(*split.body, keep);
    step.state.order.append(step.id);
    step.state.shapes.set(step.id, other);
    return notesStatus(warnings);
}
} // namespace

FeatureStatus buildMeshImport(const Step& step, const MeshImport& record) {
    // The id is placed first: a mesh that makes no solid keeps its place in the order.
    step.state.order.append(step.id);
    const auto floats = record.floats();
    // One bad coordinate fails the whole import before the kernel is called.
    for (float f : floats) requireFinite({double(f)});
    step.state.shapes.set(step.id, Kernel::solid(floats));
    return FeatureStatus::ok();
}

FeatureStatus buildStepImport(const Step& step, const StepImport& record) {
    const auto solids = step.services.importSTEP(attachment(step, record.file, "The STEP file"));
    for (size_t i = 0; i < solids.size(); ++i) {
        const UUID id = StepImport::partID(int(i), step.id);
        step.state.order.append(id);
        step.state.shapes.set(id, solids[i].shape);
        std::string name = solids[i].name;
        // Nameless solids take the record's name: the first one as it is, the second with " 2"
        // after it, and so on by position in the file.
        if (name.empty()) name = i == 0 ? record.name : record.name + " " + std::to_string(i + 1);
        step.state.partInfo.set(id, {name, solids[i].color.value_or(paletteColor(int(i))), false, std::nullopt});
    }
    return FeatureStatus::ok();
}

FeatureStatus buildSplit(const Step& step, const Split& split) {
    switch (split.mode) {
    case Split::Mode::bed: return splitBed(step, split);
    case Split::Mode::curves:
    case Split::Mode::wholeSketch: return splitCurves(step, split);
    case Split::Mode::plane: break;
    }
    return splitPlane(step, split);
}

} // namespace TolvaCore::Regen
