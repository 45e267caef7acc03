// Starting the tools that build from sketch profiles, faces and curves, holes and primitives.
#include <algorithm>

#include "app/commands/CommandStarts.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/PlaneResolution.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec2;
using Kind = Command::Kind;
using Field = Command::Field;

namespace {

// Even-odd over all outlines together: two concentric circles hold the ring between them.
bool insideOutlines(Vec2 p, const std::vector<std::vector<Vec2>>& outlines) {
    // Counts the edges crossed by a ray from p towards larger x and flips at each. With squares
    // spanning 0 to 10 and 4 to 6, the point (2, 5) crosses x = 4, 6 and 10, three edges, and is
    // inside; (5, 5) crosses only x = 6 and 10 and is outside. Without outlines the answer is
    // false.
    bool inside = false;
    for (const auto& outline : outlines) {
        for (size_t i = 0; i < outline.size(); ++i) {
            const Vec2 a = outline[i];
            const Vec2 b = outline[(i + 1) % outline.size()];
            // An endpoint level with p counts as not above it, so where an outline climbs through
            // a vertex at p's height only one of the two edges counts. A horizontal edge fails
            // this first test, which keeps the division by b.y - a.y from dividing by zero.
            if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
        }
    }
    return inside;
}

// The pointer leads into the editor's current result, so it must not be kept once that result
// changes. Null means the result has no entry for the sketch.
const std::vector<SketchRegion>* regionsOf(const Editor& editor, const UUID& sketch) {
    const auto found = editor.result->sketchRegions.find(sketch);
    return found == editor.result->sketchRegions.end() ? nullptr : &found->second;
}

// The regions of a sketch lying inside the closed curves picked as sketch entities, in region
// order; empty unless the sketch is a sketch step with regions in the result.
std::vector<const SketchRegion*> regionsInPickedOutlines(const Editor& editor, const UUID& sketchID) {
    const Feature* feature = (*editor.project)[sketchID];
    const auto* regions = regionsOf(editor, sketchID);
    // Checked before get<Sketch>() below, which needs the step to hold a sketch.
    if (!feature || !feature->operation.is<Sketch>() || !regions) return {};
    std::vector<std::vector<Vec2>> outlines;
    for (const SketchEntity& entity : feature->operation.get<Sketch>().entities) {
        if (!editor.selection->contains(Pick::sketchEntity(entity.id))) continue;
        for (auto& outline : entity.geometry.closedOutlines()) outlines.push_back(std::move(outline));
    }
    std::vector<const SketchRegion*> inside;
    for (const SketchRegion& region : *regions)
        if (insideOutlines(region.interior(), outlines)) inside.push_back(&region);
    return inside;
}

// The sketch being edited, else the editor's current sketch.
std::optional<UUID> profileSketch(const Editor& editor) {
    if (const auto open = editor.mode->sketchID()) return open;
    return editor.currentSketchID();
}

// The single region's interior when the sketch has exactly one.
std::vector<Vec2> soleRegion(const Editor& editor, const std::optional<UUID>& sketch) {
    // No sketch, no entry in the result, no regions or several regions all give an empty list, so
    // a profile is taken without a pick only where there is no choice to make.
    const auto* regions = sketch ? regionsOf(editor, *sketch) : nullptr;
    if (!regions || regions->size() != 1) return {};
    return {regions->front().interior()};
}

// False as well when the body is not in the result or has no shape, so a face pick that no longer
// resolves is treated like a curved one.
bool isFlatFace(const Editor& editor, const UUID& body, int face) {
    const BodyResult* found = editor.result->body(body);
    return found && found->shape && found->shape->plane(face).has_value();
}

} // namespace

void beginExtrude(Editor& editor) {
    std::optional<UUID> sketch = profileSketch(editor);
    // The first picked region decides the sketch, ahead of the open or current one. The record
    // holds a single sketch, so regions picked in another sketch are passed over below.
    for (const Pick& pick : editor.selection.get()) {
        if (pick.is<Pick::Region>()) {
            sketch = pick.get<Pick::Region>().sketch;
            break;
        }
    }
    std::vector<Vec2> profiles;
    std::vector<FaceRef> faces;
    const auto* regions = sketch ? regionsOf(editor, *sketch) : nullptr;
    for (const Pick& pick : editor.selection.get()) {
        if (pick.is<Pick::Region>() && regions) {
            const auto& region = pick.get<Pick::Region>();
            // The index comes from the pick and need not fit the regions now in the result, hence
            // the range check. What is stored is a point inside the region, not the index.
            if (region.sketch == *sketch && region.index >= 0 && region.index < int(regions->size()))
                profiles.push_back((*regions)[size_t(region.index)].interior());
        } else if (pick.is<Pick::Face>()) {
            const auto& face = pick.get<Pick::Face>();
            if (isFlatFace(editor, face.body, face.index)) faces.push_back(FaceRef{face.body, face.index});
        }
    }
    if (sketch) {
        // Adds the regions enclosed by picked curves, except those that already contain a chosen
        // profile point. A disc picked both as a region and through its circle is therefore
        // extruded once.
        for (const SketchRegion* region : regionsInPickedOutlines(editor, *sketch))
            if (std::ranges::none_of(profiles, [&](Vec2 p) { return region->contains(p); }))
                profiles.push_back(region->interior());
    }
    // Runs only when neither a region, a curve nor a flat face gave anything, so a face picked for
    // extrusion does not pull in the sketch's region too.
    if (profiles.empty() && faces.empty()) profiles = soleRegion(editor, sketch);
    // With no sketch, as when only faces are extruded, the required id is filled with a fresh
    // random one that names no sketch.
    Extrude extrude{sketch.value_or(UUID::random()), std::move(profiles), std::move(faces), 0, false};
    startTool(editor, Kind::extrude, std::move(extrude), "Extrude", Field::profiles);
}

// Takes the first selected face if it is flat, and the sketch's region if it has exactly one. Both
// can end up in the same record.
void beginRevolve(Editor& editor) {
    const std::optional<UUID> sketch = profileSketch(editor);
    std::vector<FaceRef> faces;
    if (const auto face = editor.firstSelectedFace(); face && isFlatFace(editor, face->body, face->index))
        faces.push_back(FaceRef{face->body, face->index});
    std::vector<Vec2> profiles = soleRegion(editor, sketch);
    // Worked out before the lists are moved into the record, since a moved-from list no longer
    // tells whether it had entries. With something to revolve, the next click goes straight to the
    // axis.
    const Field field = profiles.empty() && faces.empty() ? Field::profiles : Field::axis;
    Revolve revolve{sketch.value_or(UUID::random()), std::move(profiles), std::move(faces), Revolve::Axis::sketchY(),
                    360};
    startTool(editor, Kind::revolve, std::move(revolve), "Revolve", field);
}

// Each reference carries its own sketch, so unlike the extrude start this keeps regions picked in
// different sketches. They follow the order of the selection; picks whose index is out of range
// are dropped.
std::vector<ProfileRef> selectedProfileRefs(const Editor& editor) {
    std::vector<ProfileRef> refs;
    for (const Pick& pick : editor.selection.get()) {
        if (!pick.is<Pick::Region>()) continue;
        const auto& region = pick.get<Pick::Region>();
        const auto* regions = regionsOf(editor, region.sketch);
        if (regions && region.index >= 0 && region.index < int(regions->size()))
            refs.push_back(ProfileRef{region.sketch, (*regions)[size_t(region.index)].interior()});
    }
    return refs;
}

void beginSweep(Editor& editor) {
    auto profiles = selectedProfileRefs(editor);
    const Field field = profiles.empty() ? Field::profiles : Field::path;
    startTool(editor, Kind::sweep, Sweep{std::move(profiles), std::nullopt}, "Sweep", field);
}

void beginLoft(Editor& editor) {
    startTool(editor, Kind::loft, Loft{selectedProfileRefs(editor)}, "Loft", Field::profiles);
}

void beginPipe(Editor& editor) { startTool(editor, Kind::pipe, Pipe{}, "Pipe", Field::profiles); }

void beginRib(Editor& editor) { startTool(editor, Kind::rib, Rib{}, "Rib", Field::profiles); }

void beginEmboss(Editor& editor) {
    auto profiles = selectedProfileRefs(editor);
    // Picked curves are consulted only while a sketch is open and no region was picked directly.
    if (const auto open = editor.mode->sketchID(); profiles.empty() && open)
        for (const SketchRegion* region : regionsInPickedOutlines(editor, *open))
            profiles.push_back(ProfileRef{*open, region->interior()});
    startTool(editor, Kind::emboss, Emboss{std::move(profiles)}, "Emboss", Field::profiles);
}

void beginHole(Editor& editor, std::optional<Fastener::Kind> kind) {
    if (editor.mode->sketchID()) editor.leaveSketch();
    Hole hole = Hole::make(std::nullopt, {});
    if (const auto face = editor.firstSelectedFace(); face && isFlatFace(editor, face->body, face->index))
        hole.plane = PlaneRef::face(face->body, face->index);
    if (kind) {
        Fastener::make(*kind).apply(hole);
        // Read after the fastener has been applied, because that call may change the hole's kind.
        const bool bridged = hole.kind == Hole::Kind::counterbore || hole.kind == Hole::Kind::nutTrap;
        // The bridge layer is set only for a stepped hole whose plane is known at the start and
        // faces down.
        if (bridged && hole.plane && facesDown(plane(editor, *hole.plane))) hole.bridgeLayer = bridgeLayer;
    }
    const Field field = hole.plane ? Field::points : Field::plane;
    startTool(editor, Kind::hole, std::move(hole), "Hole", field);
}

// Looks at the first pick only; an origin plane further back in the selection is not found.
std::optional<PlaneRef> selectedOriginPlane(const Editor& editor) {
    const Selection& selection = editor.selection;
    if (selection.empty() || !selection.begin()->is<Pick::OriginPlane>()) return std::nullopt;
    return PlaneRef::standard(selection.begin()->get<Pick::OriginPlane>().plane);
}

void beginPrimitive(Editor& editor, const Primitive::Kind& kind) {
    Primitive primitive{kind, PlaneRef::standard(StandardPlane::xy), {0, 0}};
    // A selected face wins over a selected origin plane and also makes the primitive join the
    // face's body. An origin plane only replaces the default XY plane and leaves mode and target
    // as they were.
    if (const auto face = editor.firstSelectedFace()) {
        primitive.plane = PlaneRef::face(face->body, face->index);
        primitive.mode = ResultMode::join;
        primitive.target = face->body;
    } else if (const auto origin = selectedOriginPlane(editor)) {
        primitive.plane = *origin;
    }
    const std::string base(kind.displayName());
    startTool(editor, Kind::primitive, std::move(primitive), base, Field::profiles);
}

} // namespace Quarvel
