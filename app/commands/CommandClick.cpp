/*
 * Turns one viewport click into an edit of the open command. The click goes first to the tools
 * that read positions themselves, then to the hole and pattern centre modes, and otherwise becomes
 * a pick that is dispatched on the command's kind to a helper. A helper edits the draft record,
 * then may move the active field on so that the next click fills the next input. Helpers get the
 * command as it was before the click and read `editor.command` again when a decision depends on
 * the edited draft. An open command is a precondition of the helpers, which dereference it
 * unchecked.
 */
#include "app/commands/CommandClick.h"

#include <cmath>

#include "app/camera/ViewProjector.h"
#include "app/commands/CommandHooks.h"
#include "app/commands/CommandModel.h"
#include "app/commands/CommandPick.h"
#include "app/commands/CommandStarts.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/DraftSetters.h"
#include "app/commands/GeneratedCommands.h"
#include "app/commands/Measure.h"
#include "app/commands/PickEdits.h"
#include "app/commands/PlaneResolution.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;
using Kind = Command::Kind;
using Field = Command::Field;
using TolvaKernel::Vec2;

namespace {

/// A click this close (view points) to a hole centre removes it, or within the hole's radius.
constexpr double holeCentreReach = 10;
/// A view ray this close to parallel with a plane does not meet it.
constexpr double parallelRay = 1e-9;

const std::string curvedFaceMessage = "That face is curved. Pick a flat face.";
const std::string notRoundMessage = "That face is not round. Click the side of a rod or the wall of a hole.";

// Where the view ray meets the plane in front of the eye, in plane coordinates.
std::optional<Vec2> pointOnPlane(const Editor& editor, Vec2 at, const TolvaKernel::Plane& plane) {
    const Ray ray = editor.camera->ray(at, editor.viewSize);
    const double d = dot(plane.normal, ray.direction);
    // Written as a negated comparison so that a NaN from a degenerate ray or normal is rejected as
    // well as a near-parallel one; the division below then has a usable divisor.
    if (!(std::abs(d) > parallelRay)) return std::nullopt;
    const double t = dot(plane.normal, plane.origin - ray.origin) / d;
    // A negative t is a plane behind the eye. Example: normal (0,0,1) through z = 0, eye at z = 10
    // looking along (0,0,-1) gives d = -1 and t = -10 / -1 = 10, a hit; looking along (0,0,1)
    // gives t = -10 and none.
    if (!(t > 0)) return std::nullopt;
    return plane.local(ray.origin + ray.direction * t);
}

void setActiveField(Editor& editor, Field field) {
    // Dereferences the optional without a test, so call it while a command is open.
    editor.command.modify([&](std::optional<Command>& c) { c->activeField = field; });
}

// The region the pick names in the shown result, or null.
const SketchRegion* pickedRegion(const Editor& editor, const Pick::Region& pick) {
    const auto regions = editor.result->sketchRegions.find(pick.sketch);
    // With 3 regions, indexes 0 to 2 pass while -1 and 3 give null; the sign is tested before the
    // cast to an unsigned size.
    if (regions == editor.result->sketchRegions.end() || pick.index < 0 || size_t(pick.index) >= regions->second.size())
        return nullptr;
    // Points into the result's own region list, so use it before that result is replaced.
    return &regions->second[size_t(pick.index)];
}

// The body of a face or edge pick.
std::optional<UUID> pickedBody(const Pick& pick) {
    if (pick.is<Pick::Face>()) return pick.get<Pick::Face>().body;
    if (pick.is<Pick::Edge>()) return pick.get<Pick::Edge>().body;
    return std::nullopt;
}

std::optional<TolvaKernel::Plane> flatFacePlane(const Editor& editor, const Pick::Face& face) {
    // Faces are looked up in `baseResult`, unlike regions, which come from `result`. A body that
    // is absent or has no shape gives none, which callers treat the same as a face that is not
    // flat.
    const BodyResult* body = editor.baseResult->body(face.body);
    if (!body || !body->shape) return std::nullopt;
    return body->shape->plane(face.index);
}

// The plane a pick of an origin plane or a flat face stands for; none for anything else.
std::optional<PlaneRef> pickedPlane(const Pick& pick) {
    if (pick.is<Pick::OriginPlane>()) return PlaneRef::standard(pick.get<Pick::OriginPlane>().plane, 0);
    // Flatness is not tested here; a caller that needs a flat face asks `flatFacePlane` first.
    if (pick.is<Pick::Face>()) return PlaneRef::face(pick.get<Pick::Face>().body, pick.get<Pick::Face>().index, 0);
    return std::nullopt;
}

BodiesCentre centreIn(const Editor& editor) {
    // Holds the editor by reference, so the returned function must not outlive it. The move and
    // scale picks use it during their draft edit.
    return [&editor](const std::vector<UUID>& bodies) { return unionCenter(editor, bodies); };
}

// A region toggled into the profile points of an extrude or revolve draft.
template <class Record>
void toggleDraftRegion(Editor& editor, const Pick& pick) {
    if (!pick.is<Pick::Region>()) return;
    const auto& region = pick.get<Pick::Region>();
    if (const SketchRegion* found = pickedRegion(editor, region))
        updateDraft<Record>(editor, [&](Record& r) { toggleRegion(r.sketch, r.profiles, region.sketch, *found); });
}

// Takes the profile and the axis in either order. Regions and faces toggle profiles, and the first
// profile sends the user on to the axis if none was picked yet.
void applyRevolvePick(Editor& editor, const Command& open, const Pick& pick) {
    if (pick.is<Pick::Axis>()) {
        // Picking the chosen axis again only reopens the choice; the draft keeps it.
        const auto& axis = pick.get<Pick::Axis>().axis;
        const bool again = open.axisPicked && revolveAxis(open) == axis;
        // Example: with the X axis chosen, clicking X leaves the record alone and clears
        // `axisPicked`; clicking Y writes Y and sets it.
        if (!again) updateDraft<Revolve>(editor, [&](Revolve& r) { r.axis = axis; });
        // `axisPicked` belongs to the command rather than the Revolve record, so it needs its own
        // change next to the draft update.
        editor.command.modify([&](std::optional<Command>& c) { c->axisPicked = !again; });
        // Runs on both paths, including the reopened choice where no draft update took place.
        editor.regenerate();
        return;
    }
    if (pick.is<Pick::Region>()) {
        toggleDraftRegion<Revolve>(editor, pick);
        // Tests the draft as it is after the toggle: switching off the last region leaves no
        // profile points, and the active field then stays where it is.
        if (!open.axisPicked && !draftProfilePoints(*editor.command.get()).empty()) setActiveField(editor, Field::axis);
    }
    if (const auto* face = std::get_if<Pick::Face>(&pick.value)) {
        updateDraft<Revolve>(editor, [&](Revolve& r) { toggleFaceRef(r.faces, face->body, face->index); });
        if (!open.axisPicked && !draftFaces(*editor.command.get()).empty()) setActiveField(editor, Field::axis);
    }
}

// An origin plane sets the cutting plane whatever field is active, while a face does so only in
// the plane field; elsewhere a face or edge stands for its body.
void applySplitPick(Editor& editor, const Command& open, const Pick& pick) {
    // The plane field takes faces as planes, so picking a face of the body being split as its
    // plane keeps the body.
    if (pick.is<Pick::OriginPlane>() || (pick.is<Pick::Face>() && open.activeField == Field::plane)) {
        const auto plane = pickedPlane(pick);
        updateDraft<Split>(editor, [&](Split& s) { s.plane = plane; });
        return;
    }
    const auto body = pickedBody(pick);
    if (!body) return;
    updateDraft<Split>(editor, [&](Split& s) { pickSplitBody(s, *body); });
    const Split* split = draftAs<Split>(*editor.command.get());
    // The field moves on only if the draft still holds a body after the pick.
    if (!split || !split->body) return;
    // A plane chosen earlier is kept, and the active field is then left alone.
    if (split->mode == Split::Mode::plane && !split->plane) setActiveField(editor, Field::plane);
    // The two curve modes go to the path field whether or not curves are already chosen.
    if (split->mode == Split::Mode::curves || split->mode == Split::Mode::wholeSketch)
        setActiveField(editor, Field::path);
}

// Bodies toggle until the plane field is active; from then on a face click means the mirror plane
// instead of its body.
void applyMirrorPick(Editor& editor, const Command& open, const Pick& pick) {
    if (pick.is<Pick::OriginPlane>() || (pick.is<Pick::Face>() && open.activeField == Field::plane)) {
        const auto plane = pickedPlane(pick);
        updateDraft<Mirror>(editor, [&](Mirror& m) { m.plane = plane; });
        return;
    }
    const auto body = pickedBody(pick);
    if (!body) return;
    updateDraft<Mirror>(editor, [&](Mirror& m) { toggleBody(m.bodies, *body); });
    const Mirror* mirror = draftAs<Mirror>(*editor.command.get());
    // With the first body in and no plane yet, the next face click sets the plane. To toggle more
    // bodies by their faces, the active field has to change back first.
    if (mirror && !mirror->bodies.empty() && !mirror->plane) setActiveField(editor, Field::plane);
}

// Reached when the click was not already used as a hole centre, so this chooses the surface to
// drill. An origin plane is set without a centre; a flat face also takes a centre from the same
// click.
void applyHolePick(Editor& editor, Vec2 at, const Pick& pick) {
    if (pick.is<Pick::OriginPlane>()) {
        updateDraft<Hole>(editor, [&](Hole& h) { placeHole(h, pick.get<Pick::OriginPlane>().plane); });
        setActiveField(editor, Field::points);
        return;
    }
    if (!pick.is<Pick::Face>()) return;
    const auto face = pick.get<Pick::Face>();
    const auto plane = flatFacePlane(editor, face);
    // The draft is still untouched at this point, so a refused face leaves the earlier placement
    // and centres as they were.
    if (!plane) {
        editor.message = curvedFaceMessage;
        return;
    }
    // Must come before the point is toggled: centres are stored in the plane's own coordinates, so
    // the draft needs the matching plane first.
    updateDraft<Hole>(editor, [&](Hole& h) { placeHole(h, face.body, face.index, *plane); });
    setActiveField(editor, Field::points);
    // Goes through the toggle, so a centre already shown under the pointer would be removed
    // instead of a second one being added.
    toggleHolePoint(editor, at, *plane);
}

void applyThreadPick(Editor& editor, const Command& open, const Pick& pick) {
    const auto* thread = draftAs<ScrewThread>(open);
    if (!thread || !pick.is<Pick::Face>()) return;
    // Fits a copy, because `fitThread` writes into the thread it is given; when the face cannot be
    // fitted the draft keeps its former values and just the message changes.
    ScrewThread fitted = *thread;
    const auto face = pick.get<Pick::Face>();
    if (!fitThread(editor, fitted, face.body, face.index)) {
        editor.message = notRoundMessage;
        return;
    }
    updateDraft<ScrewThread>(editor, [&](ScrewThread& t) { t = fitted; });
}

void applyCombinePick(Editor& editor, const Command& open, const Pick& pick) {
    const auto body = pickedBody(pick);
    if (!body) return;
    // Every field but the target counts as picking tools, so a body becomes the target only when
    // that field was made active.
    if (open.activeField != Field::target) {
        updateDraft<Combine>(editor, [&](Combine& c) { pickCombineTool(c, *body); });
        return;
    }
    updateDraft<Combine>(editor, [&](Combine& c) { pickCombineTarget(c, *body); });
    const Combine* combine = draftAs<Combine>(*editor.command.get());
    // Moves on to the tools once a target is held; if the pick left the draft without one, the
    // target field stays active.
    if (combine && combine->target) setActiveField(editor, Field::tools);
}

// The sweep, loft and emboss profiles; a sweep goes on to its path once it has a profile.
void applyProfilePick(Editor& editor, const Command& open, const Pick& pick) {
    if (!pick.is<Pick::Region>()) return;
    const auto& region = pick.get<Pick::Region>();
    const SketchRegion* found = pickedRegion(editor, region);
    if (!found) return;
    // One edit serves three record types: `recordOf` is tested for each, and a draft of another
    // type passes through unchanged.
    modifyDraftOperation(editor, [&](FeatureOperation& operation) {
        const auto toggle = [&](std::vector<ProfileRef>& profiles) {
            toggleProfileRef(profiles, region.sketch, *found);
        };
        if (auto* sweep = recordOf<Sweep>(operation)) toggle(sweep->profiles);
        if (auto* loft = recordOf<Loft>(operation)) toggle(loft->profiles);
        if (auto* emboss = recordOf<Emboss>(operation)) toggle(emboss->profiles);
    });
    const Command& now = *editor.command.get();
    // Uses the command after the toggle. A sweep with no profile left, or with a path already
    // chosen, keeps its active field; loft and emboss have no path step here.
    if (open.kind == Kind::sweep && sweepPath(now).empty() && !draftProfiles(now).empty())
        setActiveField(editor, Field::path);
}

void applyPathPick(Editor& editor, const Pick& pick) {
    if (!pick.is<Pick::Curve>()) return;
    const auto& curve = pick.get<Pick::Curve>();
    // Pipe, rib and sweep keep their curves as sketch and entity pairs, so clicking the same curve
    // again takes it out of the path.
    modifyDraftOperation(editor, [&](FeatureOperation& operation) {
        if (auto* pipe = recordOf<Pipe>(operation)) toggleCurve(pipe->path, curve.sketch, curve.entity);
        if (auto* rib = recordOf<Rib>(operation)) toggleCurve(rib->path, curve.sketch, curve.entity);
        if (auto* sweep = recordOf<Sweep>(operation)) toggleCurve(sweep->path, curve.sketch, curve.entity);
    });
}

// Faces of one body for a shell, offset faces or texture draft.
void applyBodyFacePick(Editor& editor, const Pick& pick) {
    if (!pick.is<Pick::Face>()) return;
    const auto face = pick.get<Pick::Face>();
    // The body and its face list go to `toggleBodyFace` together, so a face of a different body
    // can be handled in the same edit as the list.
    modifyDraftOperation(editor, [&](FeatureOperation& operation) {
        if (auto* shell = recordOf<Shell>(operation))
            toggleBodyFace(shell->body, shell->openFaces, face.body, face.index);
        if (auto* offset = recordOf<OffsetFaces>(operation))
            toggleBodyFace(offset->body, offset->faces, face.body, face.index);
        if (auto* texture = recordOf<SurfaceTexture>(operation))
            toggleBodyFace(texture->body, texture->faces, face.body, face.index);
    });
}

// The placements of the data, flow-line and gear tools: origin planes and flat faces only.
void applyPlacementPick(Editor& editor, const Command& open, const Pick& pick) {
    const auto* face = std::get_if<Pick::Face>(&pick.value);
    // A curved face is ignored without a message, which differs from the hole tool.
    if (face && !flatFacePlane(editor, *face)) return;
    const auto plane = pickedPlane(pick);
    if (!plane) return;
    CommandHooks& hooks = commandHooks();
    switch (open.kind) {
    case Kind::data:
        // The origin-plane branch may read the pick as an origin plane because a plane was found
        // above and it did not come from a face.
        if (face)
            hooks.changeDataBody(editor, [&](DataBody& d) { placeDataBody(d, face->body, face->index); });
        else
            hooks.placeDataBody(editor, pick.get<Pick::OriginPlane>().plane);
        return;
    case Kind::flowLines: hooks.pickForFlowLines(editor, *plane); return;
    case Kind::gearSystem:
        // An origin plane moves the input gear at any time, but a face does so only in the plane
        // field; otherwise the click on a face has no effect here.
        if (!face || open.activeField == Field::plane) hooks.moveGearInput(editor, *plane);
        return;
    default: return;
    }
}

// Function and map drafts: the target field takes bodies, the others place the draft.
void applyGeneratedPick(Editor& editor, const Command& open, const Pick& pick) {
    const auto body = pickedBody(pick);
    // The target test comes first because a face would also satisfy the plane test below; in the
    // target field it has to mean its body.
    if (body && open.activeField == Field::target) return setGeneratedTarget(editor, *body);
    if (const auto plane = pickedPlane(pick)) return placeGeneratedBody(editor, *plane);
    if (open.kind != Kind::map || !pick.is<Pick::Region>()) return;
    const auto& region = pick.get<Pick::Region>();
    const SketchRegion* found = pickedRegion(editor, region);
    if (!found) return;
    // Stores the sketch with the region's `interior()` value, not the index from the pick, which
    // refers to the region's place in the current result.
    const MapImport::Outline outline{MapImport::Outline::Profile{ProfileRef{region.sketch, found->interior()}}};
    updateMap(editor, [&](MapImport& map) { map.shape = outline; });
    // The outline replaces any earlier shape, and the centre is asked for next.
    setActiveField(editor, Field::center);
}

// Maps the command's kind to the edit its pick makes. A pick type the kind has no use for falls
// through without changing the draft.
void applyPick(Editor& editor, const Command& open, Vec2 at, const Pick& pick) {
    const auto body = pickedBody(pick);
    switch (open.kind) {
    case Kind::sketch:
        if (const auto plane = pickedPlane(pick))
            editor.command.modify([&](std::optional<Command>& c) {
                // A new plane drops the old offset: a sketch plane moved by 5 and then picked anew
                // starts at 0.
                c->plane = plane;
                c->offset = 0;
            });
        return;
    case Kind::extrude:
        // Ignores picks that are not regions, and the test below ignores those that are not faces,
        // so one click makes at most one of the two edits.
        toggleDraftRegion<Extrude>(editor, pick);
        if (const auto* face = std::get_if<Pick::Face>(&pick.value))
            updateDraft<Extrude>(editor, [&](Extrude& e) { toggleFaceRef(e.faces, face->body, face->index); });
        return;
    case Kind::revolve: return applyRevolvePick(editor, open, pick);
    case Kind::fillet:
    case Kind::chamfer:
        if (const auto* edge = std::get_if<Pick::Edge>(&pick.value))
            modifyDraftOperation(editor, [&](FeatureOperation& operation) {
                // Fillet and chamfer share this path through their common edge treatment.
                if (auto* treatment = edgeTreatmentOf(operation)) toggleEdge(*treatment, edge->body, edge->index);
            });
        return;
    case Kind::primitive:
        if (const auto* face = std::get_if<Pick::Face>(&pick.value))
            updateDraft<Primitive>(editor,
                                   [&](Primitive& p) { placePrimitive(p, face->body, face->index, open.modeLocked); });
        if (const auto* plane = std::get_if<Pick::OriginPlane>(&pick.value))
            updateDraft<Primitive>(editor, [&](Primitive& p) { placePrimitive(p, plane->plane, open.modeLocked); });
        return;
    case Kind::move:
        // A face pick is certain to have a body, which makes the dereference of `body` valid;
        // edges have one too but do not move anything here.
        if (pick.is<Pick::Face>())
            updateDraft<Move>(editor, [&](Move& m) { pickMoveBody(m, *body, centreIn(editor)); });
        return;
    case Kind::sketchModify:
        if (pick.is<Pick::SketchEntity>()) toggleModifyCurve(editor, pick.get<Pick::SketchEntity>().id);
        return;
    case Kind::pattern:
        if (body) updateDraft<BodyPattern>(editor, [&](BodyPattern& p) { toggleBody(p.bodies, *body); });
        // An axis pick carries no body, so the toggle above was skipped. After the axis is set,
        // clicks go back to choosing bodies.
        if (pick.is<Pick::Axis>()) {
            updateDraft<BodyPattern>(editor, [&](BodyPattern& p) { p.axis = pick.get<Pick::Axis>().axis; });
            setActiveField(editor, Field::bodies);
        }
        return;
    case Kind::scale:
        if (body) updateDraft<Scale>(editor, [&](Scale& s) { pickScaleBody(s, *body, centreIn(editor)); });
        return;
    case Kind::combine: return applyCombinePick(editor, open, pick);
    case Kind::split: return applySplitPick(editor, open, pick);
    case Kind::hole: return applyHolePick(editor, at, pick);
    case Kind::pipe:
    case Kind::rib: return applyPathPick(editor, pick);
    // Both helpers see the pick: the first takes curves, the second regions, so they cannot both
    // act on one click.
    case Kind::sweep: applyPathPick(editor, pick); return applyProfilePick(editor, open, pick);
    case Kind::loft:
    case Kind::emboss: return applyProfilePick(editor, open, pick);
    case Kind::shell:
    case Kind::offsetFaces:
    case Kind::texture: return applyBodyFacePick(editor, pick);
    case Kind::mirror: return applyMirrorPick(editor, open, pick);
    case Kind::thread: return applyThreadPick(editor, open, pick);
    case Kind::layOnFace:
        if (const auto* face = std::get_if<Pick::Face>(&pick.value))
            commandHooks().layOnFace(editor, face->body, face->index);
        return;
    case Kind::brimEars:
        // Assigns the body instead of toggling it, so a second click on the same body leaves it
        // chosen.
        if (body) updateDraft<BrimEars>(editor, [&](BrimEars& b) { b.body = *body; });
        return;
    case Kind::data:
    case Kind::flowLines:
    case Kind::gearSystem: return applyPlacementPick(editor, open, pick);
    case Kind::function:
    case Kind::map: return applyGeneratedPick(editor, open, pick);
    // Measure, waves and place copies were already served in `commandClick`; library parts and
    // photo outlines take no pick.
    case Kind::measure:
    case Kind::libraryPart:
    case Kind::waves:
    case Kind::placeCopies:
    case Kind::photoOutline: return;
    }
}

} // namespace

void commandClick(Editor& editor, Vec2 at, bool extend) {
    CommandHooks& hooks = commandHooks();
    // Asked before the test for an open command, so the split hook itself has to decide whether
    // the click concerns it.
    if (hooks.pickForSplit(editor, extend, at)) return;
    const auto& open = editor.command.get();
    if (!open) return;
    switch (open->kind) {
    case Kind::waves: hooks.toggleWaveDrop(editor, at); return;
    case Kind::placeCopies: hooks.pickForPlaceCopies(editor, at); return;
    case Kind::gearSystem:
        // When the hook declines, the click continues to ordinary picking, where a gear system may
        // take it as a placement.
        if (hooks.pickForGearSystem(editor, at)) return;
        break;
    case Kind::measure: measureClick(editor, at); return;
    default: break;
    }
    // The gear hook receives a changeable editor and could have closed the command, so this is
    // tested again before dereferencing.
    if (!editor.command.get()) return;
    const PickMode mode = pickMode(*editor.command.get());
    // While the hole has no plane, the click falls through to picking, which supplies one.
    if (mode == PickMode::holePoint)
        if (const auto plane = holePlane(editor)) return toggleHolePoint(editor, at, *plane);
    if (mode == PickMode::sketchPoint)
        if (const auto plane = editor.sketchPlane())
            if (const auto q = pointOnPlane(editor, at, *plane)) {
                setPatternCenter(editor, editor.snapPoint(*q).first);
                setActiveField(editor, Field::profiles);
                return;
            }
    auto pick = commandPick(editor, at);
    // Plane picking passes over curved faces; a hole says why it cannot take one.
    if (!pick && editor.command.get()->kind == Kind::hole) {
        // Looks again in `baseResult` and keeps nothing but a face. A curved one then reaches
        // `applyHolePick`, finds no flat plane there and sets the message.
        pick = editor.pick(at, editor.baseResult, false);
        if (pick && !pick->is<Pick::Face>()) pick = std::nullopt;
    }
    if (!pick) return;
    // A copy, not a reference: the helpers change `editor.command` while they still compare
    // against the state before the click.
    const Command command = *editor.command.get();
    applyPick(editor, command, at, *pick);
    // Happens after each applied pick, even if the helper found nothing to change. The direct
    // routes above return before it.
    editor.bumpSceneRevision();
}

// Works out the clicked place and the centre under the pointer from the current draft, then makes
// one edit that either removes or adds.
void toggleHolePoint(Editor& editor, Vec2 at, const TolvaKernel::Plane& plane) {
    const auto q = pointOnPlane(editor, at, plane);
    if (!q) return;
    const double scale = editor.viewScale();
    const auto& open = editor.command.get();
    const Hole* hole = open ? draftAs<Hole>(*open) : nullptr;
    if (!hole) return;
    const ViewProjector project(editor.camera, editor.viewSize);
    // The scale is model length per view point, so dividing turns the radius into view points.
    // Example: a diameter of 8 at scale 0.1 gives 4 / 0.1 = 40; at scale 0.5 it gives 8, and the
    // minimum of 10 applies.
    const double reach = std::max(holeCentreReach, hole->diameter / 2 / scale);
    // Compares on screen, so reach does not depend on the plane's tilt. Centres that do not
    // project are skipped, and where several are in reach the first in the list is taken, not the
    // nearest.
    const auto near = std::ranges::find_if(hole->points, [&](Vec2 centre) {
        const auto v = project(plane.point(centre));
        return v && distance(*v, at) < reach;
    });
    // Kept as an index because the iterator belongs to the list read here, while the edit receives
    // its own Hole reference. With no match it equals the list size and is not used.
    const auto index = near - hole->points.begin();
    const bool removes = near != hole->points.end();
    updateDraft<Hole>(editor, [&](Hole& h) {
        if (removes) {
            h.points.erase(h.points.begin() + index);
            return;
        }
        // The two coordinates are snapped separately in the plane's own axes, with a step that
        // depends on the zoom.
        h.points.push_back({snappedToGrid(q->x, scale), snappedToGrid(q->y, scale)});
    });
}

void toggleModifyCurve(Editor& editor, const UUID& curve) {
    const auto& open = editor.command.get();
    if (!open || open->kind != Kind::sketchModify) return;
    editor.command.modify([&](std::optional<Command>& c) {
        // `erase` returns how many entries it removed; 0 means the curve was not in the set, so it
        // is added.
        if (!c->curves.erase(curve)) c->curves.insert(curve);
    });
    Selection picked;
    // Rebuilds the selection from the command's curves instead of patching it, so anything
    // selected that is not among them is dropped.
    for (const Pick& pick : curvePicks(*editor.command.get())) picked.insert(pick);
    editor.selection = std::move(picked);
    // Comes last, when the curve set and the selection already agree.
    applySketchPattern(editor);
}

} // namespace Quarvel
