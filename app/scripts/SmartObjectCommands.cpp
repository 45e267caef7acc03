/*
 * Opens and edits the Place Copies command and keeps the project's list of smart objects.
 * placeCopies builds a draft feature and hands it to begin; after that the setters and viewport
 * clicks rewrite the draft through changePlaceCopies, which gives them the operation to alter.
 * pickForPlaceCopies copies the draft's placement and passes it to the click function for its
 * kind, which tests the click against baseResult and stores a new placement. The functions taking
 * a Project change just the data they are given, and addSmartObject wraps one of them in
 * updateProject.
 */
#include "app/scripts/SmartObjectCommands.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/commands/CommandPick.h"
#include "app/commands/Commands.h"
#include "app/commands/NumberText.h"
#include "app/editor/Editor.h"
#include "app/scripts/PlaceCopiesCommand.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// A click this close to a placed point, in view points, takes the point away.
constexpr double pointReach = 10;
// A view ray whose height changes less than this per unit never meets the floor.
constexpr double parallelToFloor = 1e-9;
// Where surface copies start: about 10 mm apart, 3 mm in from the faces' borders.
constexpr double surfaceSpacing = 10;
constexpr double surfaceInset = 3;
// A new grid: 3 × 3 copies 10 mm apart.
constexpr int gridCount = 3;
constexpr double gridSpacing = 10;

PlaceCopies::Placement points(std::vector<Vec3> list = {}) { return {PlaceCopies::Placement::Points{std::move(list)}}; }

PlaceCopies::Placement surface(const UUID& body, std::vector<int64_t> faces, double spacing, double inset) {
    return {PlaceCopies::Placement::Surface{body, std::move(faces), spacing, inset}};
}

PlaceCopies::Placement grid(PlaneRef plane, int columns, int rows, Vec2 spacing) {
    return {PlaceCopies::Placement::Grid{std::move(plane), columns, rows, spacing}};
}

// Null when no command is open, when it has no draft, or when the draft holds another operation.
// The pointer leads into the editor's own command, so copy what you need before changing the
// draft.
const PlaceCopies* openDraft(const Editor& editor) {
    const auto& open = editor.command.get();
    if (!open || !open->draft) return nullptr;
    return std::get_if<PlaceCopies>(&open->draft->operation.value);
}

// A binding setter's change, for an index the list holds.
void changeBinding(Editor& editor, int index, const std::function<void(std::vector<PlaceCopies::Binding>&)>& change) {
    // The index is checked inside the change, against the very list being edited, so the setters
    // below can use it without a check of their own.
    changePlaceCopies(editor, [&](PlaceCopies& copies) {
        if (index >= 0 && size_t(index) < copies.bindings.size()) change(copies.bindings);
    });
}

// Where the view ray first meets a body's face in the result without the draft, so that the copies
// already drawn are never hit.
std::optional<Vec3> pointOnBaseBody(const Editor& editor, Vec2 at) {
    // The pick tells which body is under the cursor but gives no position, so the same view ray is
    // then cast at that body's mesh to find the distance.
    const auto pick = editor.pick(at, editor.baseResult, false);
    if (!pick || !pick->is<Pick::Face>()) return std::nullopt;
    const BodyResult* body = editor.baseResult->body(pick->get<Pick::Face>().body);
    if (!body || !body->mesh) return std::nullopt;
    const Ray ray = editor.camera->ray(at, editor.viewSize);
    const auto hit = editor.meshHit(body->mesh, ray);
    if (!hit) return std::nullopt;
    return ray.origin + ray.direction * hit->distance;
}

// Takes the list by value and edits that copy. The order of the tests matters: a placed point near
// the click wins over the body behind it, and the floor is tried last.
void clickPoints(Editor& editor, std::vector<Vec3> list, Vec2 at) {
    const auto near = std::ranges::find_if(list, [&](const Vec3& p) {
        // Distance is measured in the view, so the reach is the same at any zoom. A point the
        // camera cannot project never matches, and of several points in reach the first in the
        // list goes.
        const auto shown = editor.camera->project(p, editor.viewSize);
        return shown && TolvaKernel::distance(*shown, at) < pointReach;
    });
    if (near != list.end()) {
        list.erase(near);
    } else if (const auto hit = pointOnBaseBody(editor, at)) {
        list.push_back(*hit);
    } else {
        // The floor is the plane z = 0. With the ray's origin at z = 100 and a direction z of
        // -0.5, t is 200; with a direction z of 0.5, t is -200, so the floor lies behind and the
        // click adds nothing.
        const Ray ray = editor.camera->ray(at, editor.viewSize);
        if (std::abs(ray.direction.z) <= parallelToFloor) return;
        const double t = -ray.origin.z / ray.direction.z;
        if (!(t > 0)) return;
        list.push_back(ray.origin + ray.direction * t);
    }
    // The list is moved out inside the change, so it must not be used after this call.
    changePlaceCopies(editor, [&](PlaceCopies& copies) { copies.placement = points(std::move(list)); });
}

void clickGrid(Editor& editor, const PlaceCopies::Placement::Grid& current, Vec2 at) {
    // Anything hit on a body settles the click, even if it is no flat face. The origin planes are
    // tried only when the pick finds nothing, so a plane behind a body is not taken by mistake.
    if (const auto pick = editor.pick(at, editor.baseResult, false)) {
        if (!pick->is<Pick::Face>()) return;
        const auto face = pick->get<Pick::Face>();
        const BodyResult* body = editor.baseResult->body(face.body);
        if (!body || !body->shape || !body->shape->plane(face.index)) return;
        changePlaceCopies(editor, [&](PlaceCopies& copies) {
            // Only the plane changes; the counts and spacing carry over from the grid before the
            // click.
            copies.placement =
                grid(PlaneRef::face(face.body, face.index, 0), current.columns, current.rows, current.spacing);
        });
        return;
    }
    if (const auto plane = originPlane(editor, at))
        setGridOnOriginPlane(editor, plane->plane, current.columns, current.rows, current.spacing);
}

void clickSurface(Editor& editor, const PlaceCopies::Placement::Surface& current, Vec2 at) {
    const auto pick = editor.pick(at, editor.baseResult, false);
    if (!pick || !pick->is<Pick::Face>()) return;
    const auto face = pick->get<Pick::Face>();
    // One surface placement covers one body, so a face of another body starts a new list. With
    // faces 2 and 5 of a body listed, clicking 5 leaves 2, while clicking face 1 of another body
    // leaves just 1 there.
    std::vector<int64_t> faces = face.body == current.body ? current.faces : std::vector<int64_t>{};
    if (const auto listed = std::ranges::find(faces, int64_t(face.index)); listed != faces.end()) {
        faces.erase(listed);
    } else {
        faces.push_back(face.index);
    }
    changePlaceCopies(editor, [&](PlaceCopies& copies) {
        copies.placement = surface(face.body, std::move(faces), current.spacing, current.inset);
        // The target follows the clicked body so that the copies act on the body they stand on; a
        // new-body result keeps its target as it was.
        if (copies.mode != ResultMode::newBody) copies.target = face.body;
    });
}

} // namespace

std::string describePlacement(const Editor& editor, const PlaneRef& plane) {
    if (plane.is<PlaneRef::Face>()) {
        const auto& face = plane.get<PlaneRef::Face>();
        return editor.bodyName(face.body) + ", face " + std::to_string(face.face + 1);
    }
    const auto& standard = plane.get<PlaneRef::Standard>();
    std::string text = std::string(title(standard.plane)) + " plane";
    if (standard.offset != 0) text += " + " + formatNumber(standard.offset) + " mm";
    return text;
}

// Gives copies of the features, so the list stays valid when the timeline is edited afterwards.
std::vector<Feature> isSmartObjectPlaced(const Editor& editor, const UUID& object) {
    std::vector<Feature> steps;
    for (const Feature& feature : editor.project->features)
        if (feature.operation.is<PlaceCopies>() && feature.operation.get<PlaceCopies>().object == object)
            steps.push_back(feature);
    return steps;
}

void appendSmartObject(Project& project, SmartObject object) {
    auto objects = project.objects();
    objects.push_back(std::move(object));
    project.setObjects(std::move(objects));
}

// The id stays as it is, and Place Copies steps refer to the object by id, so renaming it does not
// detach them.
void updateSmartObject(Project& project, const UUID& object, const std::string& name, const std::string& source) {
    if (!project.smartObjects) return;
    const auto found = std::ranges::find(*project.smartObjects, object, &SmartObject::id);
    if (found == project.smartObjects->end()) return;
    found->name = name;
    found->source = source;
}

// The timeline is left alone: steps that place the object still carry its id, and
// isSmartObjectPlaced finds them.
void removeSmartObject(Project& project, const UUID& object) {
    if (project.smartObjects)
        std::erase_if(*project.smartObjects, [&](const SmartObject& o) { return o.id == object; });
}

UUID addSmartObject(Editor& editor, const std::string& name, const std::string& source) {
    std::set<std::string> taken;
    for (const SmartObject& object : editor.project->objects()) taken.insert(object.name);
    std::string candidate = name;
    // With "Gear" and "Gear 2" taken, the loop tries both and settles on "Gear 3". It ends because
    // the set of taken names is finite.
    for (int n = 2; taken.contains(candidate); ++n) candidate = name + " " + std::to_string(n);
    // The id is made outside the change so that it can be returned once the project is updated.
    const UUID id = UUID::random();
    editor.updateProject([&](Project& p) { appendSmartObject(p, SmartObject{id, candidate, source}); });
    return id;
}

void placeCopies(Editor& editor, const std::optional<UUID>& object) {
    std::optional<UUID> chosen = object;
    if (!chosen) {
        const auto objects = editor.project->objects();
        if (objects.empty()) {
            editor.message =
                "Make a smart object first: from a Library part (Make Smart Object) or from the script panel.";
            return;
        }
        chosen = objects.back().id;
    }
    // An open command or sketch is ended before the draft is built, so the new command does not
    // start on top of it. This comes after the check for objects, so a call that only shows the
    // message leaves both open.
    if (editor.command.get()) editor.cancelCommand();
    if (editor.mode->sketchID()) editor.leaveSketch();

    PlaceCopies copies = PlaceCopies::make(*chosen, points());
    std::optional<UUID> body;
    std::vector<int64_t> faces;
    for (const Pick& pick : editor.selection.get()) {
        if (!pick.is<Pick::Face>()) continue;
        const auto face = pick.get<Pick::Face>();
        // The first selected face decides the body and faces of other bodies are skipped: face 3
        // of one body, face 1 of a second and face 7 of the first give faces 3 and 7. Without a
        // face the draft keeps its empty list of points.
        if (!body) body = face.body;
        if (face.body == *body) faces.push_back(face.index);
    }
    if (body) {
        copies.placement = surface(*body, std::move(faces), surfaceSpacing, surfaceInset);
        copies.mode = ResultMode::join;
        copies.target = body;
    }
    Command command;
    command.kind = Command::Kind::placeCopies;
    command.targetChosen = true;
    command.activeField = Command::Field::profiles;
    command.draft =
        Feature{UUID::random(), editor.project->nextName("Place Copies"), false, std::move(copies), std::nullopt};
    begin(editor, std::move(command));
}

// Each switch starts the kind afresh, so the points, faces or grid settings of the former
// placement are lost.
void setPlaceCopiesKind(Editor& editor, int kind) {
    changePlaceCopies(editor, [&](PlaceCopies& copies) {
        if (kind == 0) {
            copies.placement = points();
        } else if (kind == 1) {
            copies.placement =
                grid(PlaneRef::standard(StandardPlane::xy, 0), gridCount, gridCount, {gridSpacing, gridSpacing});
        } else {
            // Without a target the body gets a random id that stands for no body yet; the first
            // face clicked replaces it through clickSurface.
            copies.placement = surface(copies.target.value_or(UUID::random()), {}, surfaceSpacing, surfaceInset);
        }
    });
}

void clearPlaceCopiesPoints(Editor& editor) {
    changePlaceCopies(editor, [](PlaceCopies& copies) { copies.placement = points(); });
}

void setPlaceCopiesValue(Editor& editor, double value, const std::string& name) {
    // Adds the value under a new name or overwrites the one already there.
    changePlaceCopies(editor, [&](PlaceCopies& copies) { copies.values[name] = value; });
}

void setBindingValue(Editor& editor, int index, const std::string& name) {
    changeBinding(editor, index, [&](auto& bindings) { bindings[size_t(index)].value = name; });
}

void setBindingFormula(Editor& editor, int index, const std::string& formula) {
    changeBinding(editor, index, [&](auto& bindings) { bindings[size_t(index)].formula = formula; });
}

void removeBinding(Editor& editor, int index) {
    // The bindings after the removed one move down by one, so an index held for them from before
    // is out of date.
    changeBinding(editor, index, [&](auto& bindings) { bindings.erase(bindings.begin() + index); });
}

void setPlaceCopiesTurn(Editor& editor, double degrees) {
    changePlaceCopies(editor, [&](PlaceCopies& copies) { copies.turn = degrees; });
}

// clickGrid also comes here, passing the current counts and spacing. The offset is 0, so the grid
// lies on the origin plane itself.
void setGridOnOriginPlane(Editor& editor, StandardPlane plane, int columns, int rows, Vec2 spacing) {
    changePlaceCopies(editor, [&](PlaceCopies& copies) {
        copies.placement = grid(PlaneRef::standard(plane, 0), columns, rows, spacing);
    });
}

void pickForPlaceCopies(Editor& editor, Vec2 at) {
    const PlaceCopies* copies = openDraft(editor);
    if (!copies) return;
    // A copy, not a reference: the click functions read the grid or surface from it while they
    // overwrite the draft's own placement.
    const PlaceCopies::Placement placement = copies->placement;
    if (placement.is<PlaceCopies::Placement::Points>()) {
        clickPoints(editor, placement.get<PlaceCopies::Placement::Points>().points, at);
    } else if (placement.is<PlaceCopies::Placement::Grid>()) {
        clickGrid(editor, placement.get<PlaceCopies::Placement::Grid>(), at);
    } else {
        clickSurface(editor, placement.get<PlaceCopies::Placement::Surface>(), at);
    }
}

} // namespace Quarvel
