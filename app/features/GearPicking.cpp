/*
 * Turns pointer positions in the viewport into edits of the open gear-system draft. A click goes
 * to pickForGearSystem, which places an armed output or changes the selected shaft. A press goes
 * to beginGearDrag, which records what was grabbed in editor.gearDrag, and later moves go to
 * dragGear, which reads that record and does nothing without it. Placing and dragging both go
 * through gearPlanePoint, so a pointer whose ray misses the gear plane moves nothing.
 */
#include "app/features/GearPicking.h"

#include <cmath>

#include "app/commands/CommandPick.h"
#include "app/commands/PlaneResolution.h"
#include "app/editor/Editor.h"
#include "app/features/GearCommand.h"
#include "app/features/FeaturesInternal.h"
#include "app/features/GearSpin.h"
#include "core/gears/GearTrain.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// A press this close to a handle, in view points, takes it.
constexpr double handleReach = 12;
// Below this the view ray runs along the plane.
constexpr double parallelRay = 1e-9;
// Swung shafts keep to half degrees.
constexpr double angleSteps = 2;

// The shaft whose gear body lies under the pointer.
std::optional<int> shaftUnder(const Editor& editor, Vec2 at) {
    const auto pick = commandPick(editor, at);
    if (!pick || !pick->is<Pick::Face>()) return std::nullopt;
    return hoveredGearShaft(editor, pick->get<Pick::Face>().body);
}

void setOutputPosition(Editor& editor, int output, Vec2 at) {
    changeGearSystem(editor, false, [&](GearSystem& system) {
        // The index was stored when the output was armed or grabbed, so it is checked against the
        // list as it stands now; one past the end changes nothing.
        if (output < int(system.outputs.size())) system.outputs[size_t(output)].position = roundedPosition(at);
    });
}

} // namespace

std::vector<std::pair<GearDrag, Vec3>> gearCenters(const Editor& editor) {
    const auto system = draftGearSystem(editor);
    const auto plane = system ? Quarvel::plane(editor, system->plane) : std::nullopt;
    if (!plane) return {};
    // The input goes first because beginGearDrag takes the first handle within reach, so it wins
    // where handles overlap on screen.
    std::vector<std::pair<GearDrag, Vec3>> centers{{GearDrag{GearDrag::Input{}}, plane->point(system->input.position)}};
    // A hand-edited layout keeps its shafts where the user put them; outputs move with it.
    if (system->layout) return centers;
    // The handle keeps the output's own index, not its place in this list: with outputs 0 and 2
    // placed and 1 not, the list holds the input, output 0 and output 2.
    for (size_t i = 0; i < system->outputs.size(); ++i)
        if (const auto& at = system->outputs[i].position)
            centers.emplace_back(GearDrag{GearDrag::Output{int(i)}}, plane->point(*at));
    return centers;
}

std::optional<Vec2> gearPlanePoint(const Editor& editor, Vec2 at) {
    const auto system = draftGearSystem(editor);
    const auto plane = system ? Quarvel::plane(editor, system->plane) : std::nullopt;
    if (!plane) return std::nullopt;
    const Ray ray = editor.camera->ray(at, editor.viewSize.get());
    const double denom = TolvaKernel::dot(plane->normal, ray.direction);
    if (std::fabs(denom) <= parallelRay) return std::nullopt;
    // Solves normal · (ray.origin + t · direction − plane.origin) = 0. With normal (0,0,1), plane
    // origin (0,0,0), ray origin (0,0,10) and direction (0,0,−2), denom is −2 and t is −10 / −2 =
    // 5, which lands on (0,0,0).
    const double t = TolvaKernel::dot(plane->normal, plane->origin - ray.origin) / denom;
    if (t <= 0) return std::nullopt;
    return plane->local(ray.origin + ray.direction * t);
}

std::optional<int> hoveredGearShaft(const Editor& editor, const UUID& body) {
    const auto layout = gearLayout(editor);
    if (!layout) return std::nullopt;
    const UUID& feature = editor.command.get()->draft->id;
    // Body ids are computed from the shaft index and the feature id, so the way back from a body
    // to its shaft is to compute each id and compare.
    for (size_t i = 0; i < layout->shafts.size(); ++i)
        if (GearSystem::partID(int(i), feature) == body) return int(i);
    return std::nullopt;
}

bool pickForGearSystem(Editor& editor, Vec2 at) {
    const auto system = draftGearSystem(editor);
    if (!system) return false;
    const Command& open = *editor.command.get();
    if (open.activeField == Command::Field::plane) return false;
    const auto output = editor.gearAxleOutput.get();
    if (open.activeField == Command::Field::points && output && *output >= 0 &&
        size_t(*output) < system->outputs.size()) {
        if (const auto point = gearPlanePoint(editor, at)) {
            setOutputPosition(editor, *output, *point);
            // Once the axle is placed, the selection, the points field and the armed output are
            // all cleared, so that the next click selects a shaft instead of moving the same axle
            // again.
            editor.selectedShaft = std::nullopt;
            editor.command.modify([](std::optional<Command>& c) {
                if (c) c->activeField = Command::Field::center;
            });
            editor.gearAxleOutput = std::nullopt;
        }
        // The click is used up even when its ray missed the plane; the output then stays armed for
        // another try.
        return true;
    }
    const auto shaft = shaftUnder(editor, at);
    // Clicking the selected shaft again deselects it: with shaft 2 selected, a click on 2 or on
    // empty space clears the selection, and a click on 3 selects 3.
    editor.selectedShaft = shaft && editor.selectedShaft.get() != shaft ? shaft : std::nullopt;
    editor.bumpSceneRevision();
    return true;
}

bool beginGearDrag(Editor& editor, Vec2 at) {
    const auto& open = editor.command.get();
    if (!open || open->kind != Command::Kind::gearSystem || open->activeField == Command::Field::plane) return false;
    for (const auto& [handle, point] : gearCenters(editor)) {
        const auto shown = editor.camera->project(point, editor.viewSize.get());
        // Distance is measured on screen after projection, so a handle is as easy to grab at any
        // zoom. The first handle in reach wins, not the nearest.
        if (shown && TolvaKernel::length(*shown - at) < handleReach) {
            editor.gearDrag = handle;
            return true;
        }
    }
    const auto layout = gearLayout(editor);
    if (!layout) return false;
    const auto shaft = shaftUnder(editor, at);
    // The input shaft is driven by nothing and cannot swing.
    if (!shaft || !layout->entryGear(*shaft)) return false;
    editor.selectedShaft = shaft;
    editor.gearDrag = GearDrag{GearDrag::Shaft{*shaft}};
    // A running spin is held still so that the swing is not mixed with the turning of the gears.
    pauseGearSpin(editor);
    return true;
}

void dragGear(Editor& editor, Vec2 at) {
    const auto drag = editor.gearDrag.get();
    const auto point = drag ? gearPlanePoint(editor, at) : std::nullopt;
    if (!point) return;
    if (const auto* output = std::get_if<GearDrag::Output>(&drag->value)) {
        setOutputPosition(editor, output->index, *point);
        editor.selectedShaft = std::nullopt;
    } else if (std::holds_alternative<GearDrag::Input>(drag->value)) {
        setGearInputPosition(editor, roundedPosition(*point));
    } else {
        const int shaft = std::get<GearDrag::Shaft>(drag->value).index;
        const auto layout = gearLayout(editor);
        // The layout is fetched anew on each move, so the shaft index stored at the press may no
        // longer fit it.
        if (!layout || shaft < 0 || size_t(shaft) >= layout->shafts.size()) return;
        const auto entry = layout->entryGear(shaft);
        const auto driver = entry ? layout->driver(*entry) : std::nullopt;
        if (!driver) return;
        // The pivot is the centre of the shaft that carries the driving gear, not the centre of
        // the dragged shaft.
        const Vec2 d = *point - layout->shafts[size_t(layout->gears[size_t(*driver)].shaft)].position;
        // Only the pointer's direction from the pivot counts, not its distance: d = (3, 3) and d =
        // (9, 9) both give 45 degrees, measured from the plane's x axis.
        const double angle = roundedTo(std::atan2(d.y, d.x) * 180 / M_PI, angleSteps);
        setGearLayout(editor, GearTrain::turned(*layout, shaft, angle));
    }
}

} // namespace Quarvel
