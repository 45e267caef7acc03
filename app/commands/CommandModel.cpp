/*
 * Answers questions about an open command from its kind, active field and draft, keeping no state
 * and leaving the command as it is. The draft queries look for a concrete record and give an empty
 * result when the draft is of another type. pickMode tells what the next click should hit, and
 * prompt names the first input still missing. isReady tests some kinds directly and leaves the
 * rest to prompt, so for those the wording and the readiness are tied together. previewsDraft
 * builds on isReady in turn, which means that a changed prompt can also change what is previewed.
 */
#include "app/commands/CommandModel.h"

#include <cmath>

#include "app/commands/CommandsInternal.h"

namespace Quarvel {

using namespace TolvaCore;
using Kind = Command::Kind;
using Field = Command::Field;

namespace {

// An offset-faces distance of smaller magnitude moves nothing.
constexpr double noDistance = 1e-9;

// A draft that is no edge treatment counts like one with an empty edge list, so fillet and chamfer
// keep asking for edges in both cases.
bool hasEdges(const Command& c) {
    const EdgeTreatment* t = draftEdgeTreatment(c);
    return t && !t->edges.empty();
}

// True as well when the draft is not of this record type, so callers can ask for bodies without
// testing the draft first.
template <class Record>
bool hasNoBodies(const Command& c) {
    const Record* r = draftAs<Record>(c);
    return !r || r->bodies.empty();
}

// The path of a pipe, rib or sweep draft; none without one.
const std::optional<CurveRef>* draftPath(const Command& c) {
    // The address points into the draft record, so the result may be used only while that record
    // lives.
    if (const auto* pipe = draftAs<Pipe>(c)) return &pipe->path;
    if (const auto* rib = draftAs<Rib>(c)) return &rib->path;
    if (const auto* sweep = draftAs<Sweep>(c)) return &sweep->path;
    return nullptr;
}

// The split mode decides first and the active field second. With no split draft, just the plane
// field makes a difference.
PickMode splitPickMode(const Command& c) {
    const auto* split = draftAs<Split>(c);
    if (!split) return c.activeField == Field::plane ? PickMode::plane : PickMode::body;
    switch (split->mode) {
    // A bed split asks for nothing beyond its body (see splitPrompt), so the active field is
    // ignored.
    case Split::Mode::bed: return PickMode::body;
    case Split::Mode::curves:
    case Split::Mode::wholeSketch: return c.activeField == Field::path ? PickMode::curveChain : PickMode::body;
    // Leaves the switch for the shared return below, which offers planes while the plane field is
    // active and bodies otherwise.
    case Split::Mode::plane: break;
    }
    return c.activeField == Field::plane ? PickMode::plane : PickMode::body;
}

// The index follows the order of the alternatives in the placement variant: 0 is points, 1 takes a
// plane and 2 is the surface whose faces are picked. Reordering them would change the click target
// here and the questions in placeCopiesPrompt. No draft is treated like points.
PickMode placeCopiesPickMode(const Command& c) {
    const auto* copies = draftAs<PlaceCopies>(c);
    if (!copies || copies->placement.value.index() == 0) return PickMode::position;
    return copies->placement.value.index() == 1 ? PickMode::plane : PickMode::face;
}

using Prompt = std::optional<std::string>;

// Asks for the body before anything else, then for what the mode cuts with. isReady relies on this
// answer for splits, so returning nothing lets the split go ahead.
Prompt splitPrompt(const Split& split) {
    if (!split.body) return "Select the body to split.";
    switch (split.mode) {
    case Split::Mode::bed: return std::nullopt;
    case Split::Mode::plane:
        if (!split.plane) return "Select a plane or a flat face to split it with.";
        return std::nullopt;
    case Split::Mode::curves:
        // An absent reference and one with an empty curve list both count as no pick.
        if (!split.curves || split.curves->curves.empty())
            return "Click a sketch curve to split along (Shift-click for more).";
        return std::nullopt;
    case Split::Mode::wholeSketch:
        // The reference alone is enough here: it names the sketch, and its curve list is not
        // looked at.
        if (!split.curves) return "Click any curve of the sketch to split along.";
        return std::nullopt;
    }
    return std::nullopt;
}

Prompt placeCopiesPrompt(const PlaceCopies& copies) {
    using Placement = PlaceCopies::Placement;
    // The index test must come before std::get, which throws when the variant holds another
    // alternative. Index 1 has no question of its own, so a plane placement asks for nothing.
    if (copies.placement.value.index() == 0 && std::get<Placement::Points>(copies.placement.value).points.empty())
        return "Click where copies go (on the model or the floor); click one again to take it away.";
    if (copies.placement.value.index() == 2 && std::get<Placement::Surface>(copies.placement.value).faces.empty())
        return "Click the faces to spread the copies over.";
    return std::nullopt;
}

// The profiles of a sweep, loft or emboss draft are counted alike by the loft and emboss prompts.
size_t profileCount(const Command& c) { return draftProfiles(c).size(); }

} // namespace

// Reads the same table as printMaterialFromRaw, so a new material needs its row there for both
// directions.
std::string_view rawValue(PrintMaterial material) { return wordOf(material, printMaterialWords); }

std::optional<PrintMaterial> printMaterialFromRaw(std::string_view text) {
    return caseOfWord<PrintMaterial>(text, printMaterialWords);
}

// Kinds with several inputs are decided by the active field, and the last return of such a case
// covers the fields it does not name. The switch has no default, which lets a compiler warn about
// an unlisted kind; at run time that kind would get position.
PickMode pickMode(const Command& c) {
    const Field f = c.activeField;
    switch (c.kind) {
    case Kind::sketch:
    case Kind::primitive: return PickMode::plane;
    case Kind::extrude:
    case Kind::loft:
    case Kind::emboss: return PickMode::profile;
    case Kind::revolve: return f == Field::axis ? PickMode::axis : PickMode::profile;
    case Kind::fillet:
    case Kind::chamfer: return PickMode::edge;
    case Kind::move:
    case Kind::scale:
    case Kind::combine:
    case Kind::brimEars: return PickMode::body;
    case Kind::sketchModify: return f == Field::center ? PickMode::sketchPoint : PickMode::sketchCurve;
    case Kind::pattern: return f == Field::axis ? PickMode::axis : PickMode::body;
    case Kind::split: return splitPickMode(c);
    case Kind::hole: return f == Field::points ? PickMode::holePoint : PickMode::plane;
    case Kind::pipe:
    case Kind::rib: return PickMode::curveChain;
    case Kind::sweep: return f == Field::path ? PickMode::curveChain : PickMode::profile;
    case Kind::shell:
    case Kind::thread:
    case Kind::offsetFaces:
    case Kind::texture:
    case Kind::waves:
    case Kind::layOnFace: return PickMode::face;
    case Kind::mirror: return f == Field::plane ? PickMode::plane : PickMode::body;
    case Kind::function:
        if (f == Field::plane) return PickMode::plane;
        return f == Field::target ? PickMode::body : PickMode::position;
    case Kind::map:
        // Map goes by the same fields as function and adds this step for an outline taken from a
        // sketch.
        if (f == Field::profiles) return PickMode::profile;
        if (f == Field::target) return PickMode::body;
        return f == Field::plane ? PickMode::plane : PickMode::position;
    case Kind::measure: return PickMode::measure;
    case Kind::libraryPart:
    case Kind::photoOutline: return PickMode::position;
    case Kind::placeCopies: return placeCopiesPickMode(c);
    case Kind::data:
    case Kind::flowLines: return f == Field::plane ? PickMode::plane : PickMode::position;
    case Kind::gearSystem:
        if (f == Field::plane) return PickMode::plane;
        // Shafts are what a gear system looks for whenever neither its plane nor its points field
        // is active.
        return f == Field::points ? PickMode::position : PickMode::gearShaft;
    }
    return PickMode::position;
}

// Also empty for an extrude or revolve made from faces alone, so ask draftFaces too before
// deciding that nothing is picked.
std::vector<TolvaKernel::Vec2> draftProfilePoints(const Command& c) {
    if (const auto* e = draftAs<Extrude>(c)) return e->profiles;
    if (const auto* r = draftAs<Revolve>(c)) return r->profiles;
    return {};
}

std::vector<FaceRef> draftFaces(const Command& c) {
    if (const auto* e = draftAs<Extrude>(c)) return e->faces;
    if (const auto* r = draftAs<Revolve>(c)) return r->faces;
    return {};
}

// Keeps the order stored in the draft, which matters to a loft, whose prompt asks for the profiles
// in order.
std::vector<ProfileRef> draftProfiles(const Command& c) {
    if (const auto* s = draftAs<Sweep>(c)) return s->profiles;
    if (const auto* l = draftAs<Loft>(c)) return l->profiles;
    if (const auto* e = draftAs<Emboss>(c)) return e->profiles;
    return {};
}

std::vector<UUID> sweepPath(const Command& c) {
    const auto* path = draftPath(c);
    // Two absences end the same way: a draft without a path field gives a null pointer, and a path
    // not picked yet gives an empty optional.
    if (!path || !*path) return {};
    return (*path)->curves;
}

// Gives the axis held by the draft without looking at axisPicked, which is what isReady and prompt
// go by.
std::optional<Revolve::Axis> revolveAxis(const Command& c) {
    if (const auto* r = draftAs<Revolve>(c)) return r->axis;
    return std::nullopt;
}

// shownSketchIDs uses this to keep the sketch on view while an extrude or revolve takes its
// profiles from it.
std::optional<UUID> profileSketch(const Command& c) {
    if (const auto* e = draftAs<Extrude>(c)) return e->sketch;
    if (const auto* r = draftAs<Revolve>(c)) return r->sketch;
    return std::nullopt;
}

// Adds the typed offset to the one the plane already carries: a plane at 5 with 3 typed comes out
// at 8. The command keeps the two numbers apart, so repeated calls do not add up.
std::optional<PlaneRef> offsetPlane(const Command& c) {
    if (!c.plane) return std::nullopt;
    if (c.plane->is<PlaneRef::Standard>()) {
        const auto& s = c.plane->get<PlaneRef::Standard>();
        return PlaneRef::standard(s.plane, s.offset + c.offset);
    }
    // Whatever is not a standard plane is read as a face plane, so a further kind of PlaneRef
    // would need its own branch before this line.
    const auto& f = c.plane->get<PlaneRef::Face>();
    return PlaneRef::face(f.body, f.face, f.offset + c.offset);
}

std::vector<Pick> curvePicks(const Command& c) {
    std::vector<Pick> picks;
    for (const UUID& id : c.curves) picks.push_back(Pick::sketchEntity(id));
    return picks;
}

// The named kinds have tests of their own, so a prompt on show does not by itself hold them back:
// a sketchModify with curves is ready even while its centre is asked for.
bool isReady(const Command& c) {
    const bool hasProfile = !draftProfilePoints(c).empty() || !draftFaces(c).empty();
    switch (c.kind) {
    case Kind::sketch: return c.plane.has_value();
    case Kind::extrude: {
        const auto* e = draftAs<Extrude>(c);
        // Zero is compared exactly, so a negative distance such as -2 is ready.
        return hasProfile && e && e->distance != 0;
    }
    case Kind::revolve: return hasProfile && c.axisPicked;
    case Kind::fillet:
    case Kind::chamfer: return hasEdges(c);
    // For these four the existence of a draft is the whole test, so whatever creates the draft
    // decides when they become ready.
    case Kind::primitive:
    case Kind::data:
    case Kind::flowLines:
    case Kind::gearSystem: return c.draft.has_value();
    case Kind::move: return !hasNoBodies<Move>(c);
    case Kind::sketchModify: return !c.curves.empty();
    case Kind::function:
    // A draft alone is not enough, as the target must have been chosen too; the prompt offers New
    // Body as one such choice.
    case Kind::map: return c.draft.has_value() && c.targetChosen;
    // Ready even with nothing measured, although prompt still asks for a first and a second place.
    case Kind::measure: return true;
    // A preview left from before does not count while a new build runs or after an error.
    case Kind::libraryPart: return c.library && c.library->preview && !c.library->error && !c.library->building;
    // Stays unready whatever the draft holds, which keeps previewsDraft false as well.
    case Kind::layOnFace: return false;
    // A missing photo state is no obstacle; a photo that carries an error is.
    case Kind::photoOutline: return c.draft.has_value() && (!c.photo || !c.photo->error);
    // Ready exactly when prompt has nothing to ask, so a new message for one of these kinds also
    // blocks the command.
    default: return !prompt(c).has_value();
    }
}

bool previewsDraft(const Command& c) {
    // These two show their draft before a target is chosen, while isReady is still false.
    if ((c.kind == Kind::function || c.kind == Kind::map) && c.draft) return true;
    return isReady(c);
}

std::string title(const Command& c) {
    // Prefers the display name of the draft's operation and uses the fallback until there is a
    // draft.
    const auto draftName = [&](std::string fallback) {
        return c.draft ? c.draft->operation.displayName() : std::move(fallback);
    };
    switch (c.kind) {
    case Kind::sketch: return "Create Sketch";
    case Kind::extrude: return "Extrude";
    case Kind::revolve: return "Revolve";
    case Kind::fillet: return "Fillet";
    case Kind::chamfer: return "Chamfer";
    case Kind::primitive: return draftName("Primitive");
    case Kind::move: return "Move / Copy";
    case Kind::sketchModify:
        if (!c.pattern) return "Move / Copy Curves";
        switch (c.pattern->kind) {
        case SketchPattern::Kind::move: return "Move / Copy Curves";
        case SketchPattern::Kind::rectangular: return "Rectangular Pattern";
        case SketchPattern::Kind::circular: return "Circular Pattern";
        case SketchPattern::Kind::offset: return "Offset";
        }
        return "Move / Copy Curves";
    case Kind::function: return "Function to Body";
    case Kind::map: return "Map to Body";
    case Kind::measure: return "Measure";
    // libraryTitle gives an empty string without library state, so that case gets its fixed name
    // here.
    case Kind::libraryPart: return c.library ? libraryTitle(c) : "Library Part";
    case Kind::texture: return "Texture";
    case Kind::waves: return "Surface Waves";
    case Kind::placeCopies: return "Place Copies";
    case Kind::data: return "Data to 3D";
    case Kind::layOnFace: return "Lay on Face";
    case Kind::brimEars: return "Brim Ears";
    case Kind::flowLines: return "Flow Lines";
    case Kind::photoOutline: return "Photo Outline";
    case Kind::gearSystem: return "Gear System";
    // The remaining kinds have no fixed title and come out empty without a draft.
    default: return draftName("");
    }
}

std::string libraryTitle(const Command& c) {
    if (!c.library) return "";
    // A part titled "Hinge" reads "Edit Hinge" while editing and "Hinge" otherwise.
    return c.library->editing ? "Edit " + c.library->part.title : c.library->part.title;
}

// Each case tests its inputs in the order the user is led through them and returns at the first
// one missing; a break means nothing to ask. The result is more than display text, because the
// default case of isReady reads its absence as ready.
std::optional<std::string> prompt(const Command& c) {
    const bool noProfile = draftProfilePoints(c).empty() && draftFaces(c).empty();
    switch (c.kind) {
    case Kind::sketch:
        if (!c.plane) return "Select a plane or a flat face to sketch on.";
        break;
    case Kind::extrude: {
        if (noProfile) return "Select closed profiles of a sketch, or a flat face.";
        const auto* e = draftAs<Extrude>(c);
        // No draft and a zero distance get the same message, matching the distance test in
        // isReady.
        if (!e || e->distance == 0) return "Drag the arrow or type a distance.";
        break;
    }
    case Kind::revolve:
        if (noProfile) return "Select closed profiles of a sketch, or a flat face of a body.";
        if (!c.axisPicked)
            return "Select the axis: a sketch line (of any sketch), a straight edge, or the X, Y or Z axis.";
        break;
    case Kind::fillet:
    case Kind::chamfer:
        if (!hasEdges(c)) return "Select edges on one body.";
        break;
    case Kind::primitive:
        if (!c.draft) return "Select a plane or a flat face to place it on.";
        break;
    case Kind::move:
        if (hasNoBodies<Move>(c)) return "Select the bodies to move.";
        break;
    case Kind::sketchModify:
        if (c.curves.empty()) return "Select sketch curves (click them; click again to unpick).";
        // The active field alone brings this up, so it goes away when the field changes and not
        // when a centre is found.
        if (c.activeField == Field::center) return "Click the centre point in the sketch.";
        break;
    case Kind::pattern:
        if (const auto* p = draftAs<BodyPattern>(c)) {
            if (p->bodies.empty()) return "Select the bodies to pattern.";
            // isReady leaves patterns to prompt, so a pattern is not ready while its axis field is
            // active, even if an axis was set before.
            if (c.activeField == Field::axis) return "Select the axis: a straight edge or the X, Y or Z axis.";
        }
        break;
    case Kind::scale:
        if (hasNoBodies<Scale>(c)) return "Select the bodies to scale.";
        break;
    case Kind::combine:
        if (const auto* combine = draftAs<Combine>(c)) {
            if (!combine->target) return "Select the target body (the one that stays).";
            if (combine->tools.empty()) return "Select the tool bodies to join, cut or intersect with it.";
        }
        break;
    case Kind::split:
        if (const auto* split = draftAs<Split>(c)) return splitPrompt(*split);
        break;
    case Kind::hole:
        if (const auto* hole = draftAs<Hole>(c)) {
            if (!hole->plane) return "Select the flat face to drill into (or a plane).";
            if (hole->points.empty()) return "Click where the holes go. Click a hole again to remove it.";
        }
        break;
    case Kind::pipe:
    case Kind::rib:
        if (sweepPath(c).empty()) return "Select sketch curves joined end to end (click them; again to unpick).";
        break;
    case Kind::sweep:
        if (draftProfiles(c).empty()) return "Select the profiles to sweep.";
        if (sweepPath(c).empty()) return "Select the path: sketch curves joined end to end.";
        break;
    case Kind::loft:
        // Counts of 0 and 1 keep the question up, and 2 clears it.
        if (profileCount(c) < 2) return "Select two or more profiles in order, one in each sketch.";
        break;
    case Kind::emboss:
        if (profileCount(c) == 0) return "Select the profiles (text, shapes) to raise or sink into the body.";
        break;
    case Kind::shell:
        // Tests the body and not the faces to open, so a closed hollow body passes once its body
        // is known.
        if (const auto* shell = draftAs<Shell>(c); shell && !shell->body)
            return "Click the faces to open (none = a closed hollow body).";
        break;
    case Kind::mirror:
        if (const auto* mirror = draftAs<Mirror>(c)) {
            if (mirror->bodies.empty()) return "Select the bodies to mirror.";
            if (!mirror->plane) return "Select the mirror plane: an origin plane or a flat face.";
        }
        break;
    case Kind::thread:
        if (const auto* thread = draftAs<ScrewThread>(c); thread && !thread->face)
            return "Click the round face of a rod or a hole.";
        break;
    case Kind::offsetFaces:
        if (const auto* offset = draftAs<OffsetFaces>(c)) {
            if (offset->faces.empty()) return "Click the faces to move (Shift-click for more).";
            // The magnitude is tested, so -0.5 passes as well as 0.5, while 0 and 1e-10 keep
            // asking.
            if (std::abs(offset->distance) < noDistance) return "Drag the arrow or type a distance.";
        }
        break;
    case Kind::function:
        if (!c.targetChosen) return "Click the body to add it to, or click New Body.";
        break;
    case Kind::map:
        // Index 3 is the shape that takes a sketch profile as its outline. It is tested before the
        // target, so the outline is asked for first while the profiles field is active.
        if (const auto* map = draftAs<MapImport>(c);
            map && map->shape.value.index() == 3 && c.activeField == Field::profiles)
            return "Click a closed profile of a sketch for the map's outline.";
        if (!c.targetChosen) return "Click the body to add it to, or click New Body.";
        break;
    case Kind::measure:
        if (c.measured.empty()) return "Click a face, edge or point on a body.";
        if (c.measured.size() == 1) return "Click a second place to measure the distance.";
        break;
    case Kind::texture:
        if (const auto* texture = draftAs<SurfaceTexture>(c); texture && texture->faces.empty())
            return "Click the faces to texture (click again to unpick).";
        break;
    case Kind::waves:
        if (const auto* waves = draftAs<SurfaceWaves>(c); waves && waves->drops.empty())
            return "Click where the drops fall on the surface.";
        break;
    case Kind::placeCopies:
        if (const auto* copies = draftAs<PlaceCopies>(c)) return placeCopiesPrompt(*copies);
        break;
    case Kind::layOnFace: return "Click the face to lay on the bed.";
    case Kind::brimEars:
        if (const auto* ears = draftAs<BrimEars>(c); ears && !ears->body) return "Click the body to give ears.";
        break;
    case Kind::photoOutline:
        // A photo error takes the place of a prompt; without one the result is empty.
        if (c.photo) return c.photo->error;
        break;
    case Kind::gearSystem:
        if (c.activeField == Field::points) return "Click where the output's axle goes.";
        if (c.activeField == Field::plane) return "Click a plane or a flat face for the gears to stand on.";
        break;
    // Nothing is asked for these, and isReady has its own test for each of them.
    case Kind::libraryPart:
    case Kind::data:
    case Kind::flowLines: break;
    }
    return std::nullopt;
}

} // namespace Quarvel
