/*
 * Opens, refreshes, commits and cancels the editor's one open command. Starting a tool, starting a
 * sketch and reopening a stored step all end in begin(), which replaces the command, clears the
 * selection, settles the result mode and regenerates. Later draft edits go through
 * modifyDraftOperation(), which repeats the last two steps. commit() copies and closes the
 * command, then inserts its draft as a new step or merges it into the edited one. It also draws on
 * the last run's result for measured anchors, resolved references and the names of bed pieces.
 */
#include "app/commands/Commands.h"

#include <algorithm>
#include <cmath>

#include "app/commands/CommandClick.h"
#include "app/commands/CommandHooks.h"
#include "app/commands/CommandModel.h"
#include "app/commands/CommandPick.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/GeneratedCommands.h"
#include "app/editor/Editor.h"
#include "app/editor/ShownName.h"
#include "core/foundation/Json.h"
#include "core/model/DocumentError.h"
#include "core/regen/Anchors.h"

namespace Quarvel {

using namespace TolvaCore;
using Kind = Command::Kind;
using Field = Command::Field;
using Case = FeatureOperation::Case;
using TolvaKernel::Shape;
using TolvaKernel::Vec3;

namespace {

// Boxes this close on their worst axis still touch: a profile drawn on a face must join it.
constexpr double touchGap = 0.001;
// Points placed or dragged in the view snap to this fraction of the grid step.
constexpr double gridSnapDivisions = 5;

// The command kind that reopens a step of this operation; none for sketches and imports.
std::optional<Kind> kindFor(Case c) {
    switch (c) {
    case Case::sketch:
    case Case::meshImport:
    case Case::stepImport: return std::nullopt;
    case Case::extrude: return Kind::extrude;
    case Case::revolve: return Kind::revolve;
    case Case::primitive: return Kind::primitive;
    case Case::fillet: return Kind::fillet;
    case Case::chamfer: return Kind::chamfer;
    case Case::move: return Kind::move;
    case Case::pattern: return Kind::pattern;
    case Case::scale: return Kind::scale;
    case Case::combine: return Kind::combine;
    case Case::split: return Kind::split;
    case Case::hole: return Kind::hole;
    case Case::pipe: return Kind::pipe;
    case Case::sweep: return Kind::sweep;
    case Case::loft: return Kind::loft;
    case Case::rib: return Kind::rib;
    case Case::emboss: return Kind::emboss;
    case Case::shell: return Kind::shell;
    case Case::mirror: return Kind::mirror;
    case Case::thread: return Kind::thread;
    case Case::texture: return Kind::texture;
    case Case::waves: return Kind::waves;
    case Case::placeCopies: return Kind::placeCopies;
    case Case::data: return Kind::data;
    case Case::brimEars: return Kind::brimEars;
    case Case::function: return Kind::function;
    case Case::map: return Kind::map;
    case Case::flowLines: return Kind::flowLines;
    case Case::offsetFaces: return Kind::offsetFaces;
    case Case::gearSystem: return Kind::gearSystem;
    }
    // The switch has no default, so a value outside the listed cases ends here and reopens
    // nothing.
    return std::nullopt;
}

// Chooses the field that is active when editFeature() reopens a step. The kind must come from
// kindFor() on the same operation, because the split case reads the operation as a split. Plane
// and bed splits start at the bodies, other split modes at the path.
Field reopenedField(Kind kind, const FeatureOperation& operation) {
    switch (kind) {
    case Kind::pattern:
    case Kind::scale:
    case Kind::mirror: return Field::bodies;
    case Kind::combine: return Field::tools;
    case Kind::split: {
        const auto mode = operation.get<Split>().mode;
        return mode == Split::Mode::plane || mode == Split::Mode::bed ? Field::bodies : Field::path;
    }
    case Kind::hole: return Field::points;
    case Kind::function:
    case Kind::map:
    case Kind::flowLines:
    case Kind::gearSystem: return Field::center;
    default: return Field::profiles;
    }
}

// The stored step with the anchors the last run measured for the draft, or its own.
Feature featureToStore(const Editor& editor, const Feature& draft) {
    Feature feature = draft;
    const RegenResult& result = editor.result;
    const auto anchors = result.anchors.find(draft.id);
    if (anchors != result.anchors.end() && !anchors->second.empty()) {
        // The resolved operation and the measured anchors are taken from the same run, so that the
        // stored anchors describe the references stored beside them.
        if (const auto resolved = result.resolved.find(draft.id); resolved != result.resolved.end())
            feature.operation = resolved->second;
        feature.anchors = anchors->second;
    } else if (Anchors::references(feature.operation).empty()) {
        // An operation that still has references but got no new measurements keeps the draft's own
        // anchors; only one without references drops them.
        feature.anchors = std::nullopt;
    }
    return feature;
}

// Names the pieces of a new bed split as the last run proposed, except piece 0, which keeps the
// split body's own information.
void namePieces(const RegenResult& result, const Feature& feature, Project& project) {
    const auto* split = std::get_if<Split>(&feature.operation.value);
    if (!split || split->mode != Split::Mode::bed || !split->body) return;
    const auto layout = result.bedLayouts.find(feature.id);
    if (layout == result.bedLayouts.end()) return;
    // Three labels give names to pieces 1 and 2. A piece the last run proposed nothing for is
    // passed over.
    for (int piece = 1; piece < int(layout->second.labels.size()); ++piece) {
        const UUID id = Split::partID(piece, feature.id, *split->body);
        const auto proposed = result.partInfo.find(id);
        if (proposed == result.partInfo.end()) continue;
        BodyInfo info = proposed->second;
        // A colour already stored for the piece wins over the proposed one, while the rest of its
        // information is overwritten.
        if (const auto stored = project.bodies.find(id); stored != project.bodies.end())
            info.color = stored->second.color;
        project.bodies[id] = info;
    }
}

// `now` with every value that `before` and `after` differ in taken from `after`: objects key by key,
// a key missing on one side counting as a value, lists of one length on all sides (vectors) item by
// item, anything else whole.
Json withChanges(const Json& now, const Json& before, const Json& after) {
    // With now {a:1, b:5}, before {a:1, b:2} and after {a:3, b:2}, only a differs between before
    // and after, so the result is {a:3, b:5}.
    if (before == after) return now;
    // Now [1,2,9], before [1,2,3] and after [4,2,3] merge to [4,2,9]. If one length differs, items
    // cannot be paired and the list from after is taken whole.
    if (now.is_array() && before.is_array() && after.is_array() && now.size() == before.size() &&
        after.size() == before.size()) {
        Json merged = Json::array();
        for (size_t i = 0; i < now.size(); ++i) merged.push_back(withChanges(now[i], before[i], after[i]));
        return merged;
    }
    if (!now.is_object() || !before.is_object() || !after.is_object()) return after;
    Json merged = now;
    // A key the command removed goes, even if its value in now has changed meanwhile.
    for (const auto& [key, was] : before.items())
        if (!after.contains(key)) merged.erase(key);
    for (const auto& [key, is] : after.items()) {
        const auto was = before.find(key);
        if (was != before.end() && *was == is) continue;
        const auto current = now.find(key);
        // Going deeper needs the value on all three sides. A changed key that now has lost
        // therefore comes back with the whole value from after.
        merged[key] = was == before.end() || current == now.end() ? is : withChanges(*current, *was, is);
    }
    return merged;
}

// The step as it is `now` with what the command changed from `before` to `after`: an undo or redo
// made under the open command keeps what it did to the rest of the step. Where both changed one
// value the command's stands, and where the mixed values make no record its whole operation does.
Feature withCommandChanges(const Feature& now, const Feature& before, const Feature& after) {
    // Nothing else touched the step while the command was open, so the command's version is taken
    // as it is, anchors included.
    if (now == before) return after;
    Feature merged = now;
    if (after.name != before.name) merged.name = after.name;
    if (after.suppressed != before.suppressed) merged.suppressed = after.suppressed;
    // Only the name or the suppressed flag can have changed here, so the operation and anchors of
    // now stay together.
    if (after.operation == before.operation) return merged;
    const auto whole = [&] {
        merged.operation = after.operation;
        merged.anchors = after.anchors;
        return merged;
    };
    // The operation was not altered under the command, so no merge is needed and the command's
    // operation brings its own anchors.
    if (now.operation == before.operation) return whole();
    try {
        merged.operation = decode<FeatureOperation>(
            withChanges(toJSON(now.operation), toJSON(before.operation), toJSON(after.operation)));
    } catch (const JsonError&) {
        return whole();
    } catch (const DocumentError&) {
        return whole();
    }
    // Anchors belong to the references they measured; references from both sides keep none.
    const auto references = Anchors::references(merged.operation);
    // When the references match those of now instead, the anchors copied from now at the start
    // already fit and are left alone.
    if (references == Anchors::references(after.operation))
        merged.anchors = after.anchors;
    else if (references != Anchors::references(now.operation))
        merged.anchors = std::nullopt;
    return merged;
}

// Runs inside a single project update, so the attachment, the step and the piece names change
// together. The attachment is stored for new and edited steps alike. Pieces are named only for a
// new step.
void commitIntoProject(const Editor& editor, const Command& closed, const Feature& feature, Project& project) {
    if (closed.attachment) project.attachments[closed.attachment->name] = closed.attachment->data;
    if (!closed.editing) {
        project.insert(feature);
        namePieces(editor.result, feature, project);
    } else {
        // With the step as it was on opening, only the command's changes are merged in; without it
        // the feature replaces the stored step whole.
        project.update(*closed.editing, [&](Feature& f) {
            f = closed.stepBefore ? withCommandChanges(f, *closed.stepBefore, feature) : feature;
        });
    }
}

// The command is already closed when this runs, so the plane is worked out from the copy. Without
// a plane no sketch is created.
void commitSketch(Editor& editor, const Command& closed) {
    const auto plane = offsetPlane(closed);
    if (plane) editor.newSketch(*plane);
}

Shape::Bounds unite(const Shape::Bounds& a, const Shape::Bounds& b) {
    return {TolvaKernel::min(a.min, b.min), TolvaKernel::max(a.max, b.max)};
}

// A body the project holds no information for counts as visible.
bool isHidden(const Project& project, const UUID& body) {
    const auto info = project.bodies.find(body);
    return info != project.bodies.end() && info->second.hidden;
}

// Finds the body a revolve should join: that of the first picked face, else the body whose face
// carries the profile sketch. With no such body the result is a new one. The command and the
// revolve are passed as copies because the last line replaces the command they were read from.
void refreshRevolve(Editor& editor, Command command, Revolve revolve) {
    std::optional<UUID> body;
    if (!revolve.faces.empty()) {
        body = revolve.faces.front().body;
    } else if (!revolve.profiles.empty()) {
        const Feature* sketch = (*editor.project)[revolve.sketch];
        if (sketch && sketch->operation.is<Sketch>()) {
            const PlaneRef& plane = sketch->operation.get<Sketch>().plane;
            if (plane.is<PlaneRef::Face>()) body = plane.get<PlaneRef::Face>().body;
        }
    }
    const ResultMode mode = body ? ResultMode::join : ResultMode::newBody;
    // Leaving early when nothing differs avoids writing to the editor's command needlessly.
    if (revolve.mode == mode && revolve.target == body) return;
    revolve.mode = mode;
    revolve.target = body;
    command.draft->operation = revolve;
    editor.command = std::move(command);
}

// Chooses between new body, join and cut by comparing the swept box with the boxes of the visible
// bodies. Those come from the base result, so the draft's own output does not count as something
// it touches. Until a picked profile or face gives a box, the mode stays as it was.
void refreshExtrude(Editor& editor, Command command, Extrude extrude) {
    const auto swept = extrudeSweptBox(editor);
    if (!swept) return;
    bool touches = false;
    for (const BodyResult& body : editor.baseResult->bodies) {
        if (isHidden(editor.project, body.id) || !body.shape) continue;
        const Shape::Bounds b = body.shape->bounds();
        // Boxes are apart as soon as one axis separates them, so the smallest overlap decides. A
        // sweep from 10 to 15 over a body from 0 to 10 overlaps by 0 on that axis and touches; a
        // body ending at 9.9 gives -0.1 and does not.
        double overlap = std::numeric_limits<double>::infinity();
        for (int axis = 0; axis < 3; ++axis)
            overlap =
                std::min(overlap, std::min(swept->max[axis], b.max[axis]) - std::max(swept->min[axis], b.min[axis]));
        if (overlap > -touchGap) {
            touches = true;
            break;
        }
    }
    // Touching nothing gives a new body whatever the sign. Otherwise a distance of -5 cuts, while
    // 5 or 0 joins.
    const ResultMode mode = !touches ? ResultMode::newBody : extrude.distance < 0 ? ResultMode::cut : ResultMode::join;
    if (extrude.mode == mode) return;
    extrude.mode = mode;
    command.draft->operation = extrude;
    editor.command = std::move(command);
}

} // namespace

bool Commands::isReady(const Editor&, const Command& command) const { return Quarvel::isReady(command); }

bool Commands::previewsDraft(const Editor&, const Command& command) const { return Quarvel::previewsDraft(command); }

// Does nothing while the command is not ready or its draft failed in the last run, leaving the
// command open. A library part is handed to its hook with the command still open.
void Commands::commit(Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || !Quarvel::isReady(*open) || draftHasError(editor)) return;
    if (open->kind == Kind::libraryPart) {
        commandHooks().commitLibraryPart(editor);
        return;
    }
    // The reference above looks into the editor's command, which the next line empties, so
    // everything after this works on the copy.
    const Command closed = *open;
    editor.command = std::nullopt;
    if (closed.kind == Kind::sketch) {
        commitSketch(editor, closed);
        return;
    }
    if (!closed.draft) return;
    // Must be read before the regeneration below, because the anchors and resolved operation are
    // looked up under the draft's id in the last result.
    const Feature feature = featureToStore(editor, *closed.draft);
    // An undo while the command was open can take the edited step away; its change has nowhere to go.
    if (closed.editing && !(*editor.project)[*closed.editing]) {
        editor.message =
            "\u201C" + shownName(feature.name) + "\u201D is no longer in the timeline; the change was not kept.";
    } else {
        editor.updateProject([&](Project& p) { commitIntoProject(editor, closed, feature, p); });
        editor.selectedFeature = feature.id;
    }
    if (closed.kind == Kind::sketchModify) editor.selection = Selection{};
    // Needed on both paths: even when the change was dropped, the result still has to be rebuilt
    // without the open command.
    editor.regenerate();
}

// Closes the command without storing its draft. A gear spin is stopped only when it belongs to a
// new draft, which disappears here; a step being edited remains in the project, so its spin may go
// on. The check needs the draft's id and so comes before the command is emptied.
void Commands::cancel(Editor& editor) {
    const auto& open = editor.command.get();
    const auto& spin = editor.gearSpin.get();
    if (open && spin && open->draft && spin->feature == open->draft->id && !open->editing)
        commandHooks().stopGearSpin(editor);
    editor.gearDrag = std::nullopt;
    editor.command = std::nullopt;
    editor.hover = std::nullopt;
    editor.regenerate();
}

void Commands::click(Editor& editor, TolvaKernel::Vec2 at, bool extend) { commandClick(editor, at, extend); }

std::optional<Pick> Commands::pick(const Editor& editor, TolvaKernel::Vec2 at) const { return commandPick(editor, at); }

// Passes the query to the region test, so the hit is a sketch region and not a single curve.
std::optional<RegionHit> Commands::curve(const Editor& editor, const std::optional<std::vector<UUID>>& sketches,
                                         TolvaKernel::Vec2 at) const {
    return sketchRegion(editor, at, sketches);
}

void Commands::beginMapImport(Editor& editor, const std::vector<uint8_t>& data, const std::string& name) {
    Quarvel::beginMapImport(editor, name, data);
}

void Commands::loadMapRaster(Editor& editor, bool svg, const std::string& attachment, const std::string& name,
                             const std::vector<uint8_t>& data) {
    Quarvel::loadMapRaster(editor, svg, attachment, name, data);
}

void Commands::rebuildLibraryPreview(Editor& editor) { commandHooks().rebuildLibraryPreview(editor); }

// The command goes in first because refreshResultMode() reads it from the editor, and regeneration
// comes last so that it runs with the settled mode. The selection is cleared here, so callers must
// take what they need from it before calling.
void begin(Editor& editor, Command command) {
    editor.command = std::move(command);
    editor.selection = Selection{};
    editor.hover = std::nullopt;
    editor.message = std::nullopt;
    refreshResultMode(editor);
    editor.regenerate();
}

// Builds a new step under a fresh id as the draft of a new command. The step is not in the project
// until commit() inserts it. An open sketch is left first, since a tool's command runs outside
// sketch mode.
void startTool(Editor& editor, Kind kind, FeatureOperation operation, const std::string& baseName, Field activeField,
               bool axisPicked) {
    if (editor.mode->sketchID()) editor.leaveSketch();
    Command command;
    command.kind = kind;
    command.activeField = activeField;
    command.axisPicked = axisPicked;
    command.draft =
        Feature{UUID::random(), editor.project->nextName(baseName), false, std::move(operation), std::nullopt};
    begin(editor, std::move(command));
}

// With a grid step of 10 the snap distance is 2, so 7.3 becomes 8. A step of zero or less returns
// the value as it is, which also avoids dividing by zero.
double snappedToGrid(double value, double scale) {
    const double step = gridStep(scale) / gridSnapDivisions;
    return step > 0 ? std::round(value / step) * step : value;
}

bool facesDown(const std::optional<TolvaKernel::Plane>& plane) { return plane && plane->normal.z < facesDownZ; }

// Takes the sketch plane from the selection before begin() clears it. A selected face counts only
// if its shape yields a plane; otherwise the plane stays empty and an origin plane is not tried.
// An origin plane counts only as the first pick.
void beginSketch(Editor& editor) {
    if (editor.mode->sketchID()) editor.leaveSketch();
    Command command;
    command.kind = Kind::sketch;
    if (const auto face = editor.firstSelectedFace()) {
        const BodyResult* body = editor.result->body(face->body);
        if (body && body->shape && body->shape->plane(face->index))
            command.plane = PlaneRef::face(face->body, face->index);
    } else if (!editor.selection->empty() && editor.selection->begin()->is<Pick::OriginPlane>()) {
        command.plane = PlaneRef::standard(editor.selection->begin()->get<Pick::OriginPlane>().plane);
    }
    begin(editor, std::move(command));
}

// Reopens a stored step as the draft of a command, or enters the sketch if it is one. Unknown ids
// and imported meshes or STEP bodies are ignored.
void editFeature(Editor& editor, const UUID& id) {
    const Feature* stored = (*editor.project)[id];
    if (!stored) return;
    const Feature before = *stored;
    Feature copy = before;
    // The draft starts from the references the last run resolved, while the copy kept as
    // stepBefore stays as stored. On commit, a difference between the two counts as a change made
    // by the command.
    if (const auto resolved = editor.result->resolved.find(id); resolved != editor.result->resolved.end())
        copy.operation = resolved->second;
    if (copy.operation.is<Sketch>()) {
        editor.enterSketch(id);
        return;
    }
    const auto kind = kindFor(copy.operation.kind());
    if (!kind) return;
    if (editor.mode->sketchID()) editor.leaveSketch();
    Command command;
    command.kind = *kind;
    command.editing = id;
    // Locking the mode makes refreshResultMode() return at once, so a stored join, cut or new body
    // is not replaced by a computed one.
    command.modeLocked = true;
    command.axisPicked = true;
    command.targetChosen = true;
    if (const auto* scale = std::get_if<Scale>(&copy.operation.value)) command.perAxis = !scale->isUniform();
    command.activeField = reopenedField(*kind, copy.operation);
    command.stepBefore = before;
    command.draft = std::move(copy);
    // Shaft and axle choices may belong to another gear system, so they are dropped before this
    // one opens.
    if (*kind == Kind::gearSystem) {
        editor.selectedShaft = std::nullopt;
        editor.gearAxleOutput = std::nullopt;
    }
    begin(editor, std::move(command));
}

// A draft with no status in the result counts as free of errors; only a recorded failure blocks
// commit().
bool draftHasError(const Editor& editor) {
    const auto& open = editor.command.get();
    if (!open) return false;
    if (open->kind == Kind::libraryPart) return commandHooks().libraryPartHasFailedStep(editor);
    if (!open->draft) return false;
    const auto status = editor.result->status.find(open->draft->id);
    return status != editor.result->status.end() && status->second.is<FeatureStatus::Failed>();
}

// Changes the draft in place, then settles the result mode before regenerating, because the edit
// may have changed what the draft touches. Without a draft the edit is not called.
void modifyDraftOperation(Editor& editor, const std::function<void(FeatureOperation&)>& edit) {
    if (!editor.command.get() || !editor.command.get()->draft) return;
    editor.command.modify([&](std::optional<Command>& c) { edit(c->draft->operation); });
    refreshResultMode(editor);
    editor.regenerate();
}

// Acts on revolves and extrudes only, and not once the mode is locked. It does not regenerate;
// callers do that afterwards.
void refreshResultMode(Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || open->modeLocked || !open->draft) return;
    if (const auto* revolve = draftAs<Revolve>(*open)) return refreshRevolve(editor, *open, *revolve);
    if (const auto* extrude = draftAs<Extrude>(*open)) return refreshExtrude(editor, *open, *extrude);
}

// Unites the boxes of the picked regions and faces, then stretches that box along the extrude
// direction. Nothing picked, or nothing found in the result, gives no box.
std::optional<Shape::Bounds> extrudeSweptBox(const Editor& editor) {
    const auto& open = editor.command.get();
    const auto* extrude = open ? draftAs<Extrude>(*open) : nullptr;
    if (!extrude) return std::nullopt;
    const RegenResult& result = editor.result;
    const auto plane = result.sketchPlanes.find(extrude->sketch);
    // The xy normal stands in while the result holds no plane for the sketch.
    Vec3 n = plane != result.sketchPlanes.end() ? plane->second.normal : TolvaKernel::Plane::xy().normal;

    std::optional<Shape::Bounds> united;
    const auto add = [&](const Shape::Bounds& b) { united = united ? unite(*united, b) : b; };
    if (const auto regions = result.sketchRegions.find(extrude->sketch); regions != result.sketchRegions.end()) {
        for (const SketchRegion& region : regions->second) {
            const bool picked = std::ranges::any_of(extrude->profiles, [&](auto p) { return region.contains(p); });
            if (picked && region.face()) add(region.face()->bounds());
        }
    }
    for (const FaceRef& ref : extrude->faces) {
        const BodyResult* body = result.body(ref.body);
        // A face reference can outlive the shape it was picked on, so an index outside the current
        // face count is skipped.
        if (!body || !body->shape || ref.face < 0 || ref.face >= body->shape->faceCount()) continue;
        add(body->shape->faces()[size_t(ref.face)]->bounds());
        // With profiles picked the sketch normal sets the direction. With faces alone the last
        // flat one does.
        if (extrude->profiles.empty())
            if (const auto facePlane = body->shape->plane(int(ref.face))) n = facePlane->normal;
    }
    if (!united) return std::nullopt;

    const Vec3 v = n * extrude->distance;
    // For a distance of 10 the ends lie at -5 and 5 when symmetric, else at 0 and 10. For -10
    // one-sided they are 0 and -10, so the return takes the minimum and maximum over both ends to
    // keep the box in order.
    const Vec3 lo = extrude->symmetric ? v * -0.5 : Vec3{};
    const Vec3 hi = extrude->symmetric ? v * 0.5 : v;
    return Shape::Bounds{TolvaKernel::min(united->min + lo, united->min + hi),
                         TolvaKernel::max(united->max + lo, united->max + hi)};
}

} // namespace Quarvel
