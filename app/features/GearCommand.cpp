/*
 * Starts and edits the gear system command, whose whole state is the GearSystem record in the open
 * draft plus the editor's selected shaft and axle output. A layout is either solved by
 * regeneration and read from the editor's result, or stored in the record, where it takes
 * precedence. Gear edits start from whichever is in force and store what they produce, which turns
 * a solved layout into a stored one. Changes to the record go through updateGearSystem;
 * changeGearSystem adds the choice between respacing the stored layout and dropping it.
 */
#include "app/features/GearCommand.h"

#include <algorithm>
#include <cmath>

#include "app/commands/Commands.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/GeneratedCommands.h"
#include "app/commands/PlaneResolution.h"
#include "app/editor/Editor.h"
#include "app/features/FeaturesInternal.h"
#include "core/gears/GearTrain.h"

namespace Quarvel {

using namespace TolvaCore;
using TolvaKernel::Vec2;

namespace {

constexpr int fewestTeeth = 4, mostTeeth = 400;
// A D shaft's flat, as a share of the axle's diameter.
constexpr double flatShare = 0.9;
constexpr RowRange plateThickness{0.5, 30}, plateMargin{0, 100};
constexpr GearSystem::Frame::Plate startPlate{3, 6};
// The teeth labels hang this many points below their anchor, the second one step further.
constexpr double teethLabelDrop = 40, teethLabelStep = 34;

// Points into the open command instead of copying, so the pointer is good only as long as that
// draft stays in place; callers finish reading before they write.
const GearSystem* draftRecordOf(const Editor& editor) {
    const auto& open = editor.command.get();
    return open ? draftAs<GearSystem>(*open) : nullptr;
}

// The record stood on a plane, its input at the plane's origin or the face's middle, a stored
// layout following the input.
GearSystem placedOn(const Editor& editor, GearSystem system, const PlaneRef& plane) {
    system.plane = plane;
    system.input.position = {0, 0};
    if (const auto* face = std::get_if<PlaneRef::Face>(&plane.value))
        if (const auto rect = faceRect(editor, face->body, face->face)) system.input.position = rect->centre;
    // Runs after the position is final, since the layout is moved to wherever the input now
    // stands.
    if (system.layout) system.layout = GearTrain::moved(*system.layout, system.input.position);
    return system;
}

// Shared by the position setters, so that a stored layout cannot be left behind when the input
// moves.
void moveInput(Editor& editor, const std::function<void(Vec2&)>& move) {
    updateGearSystem(editor, [&](GearSystem& system) {
        move(system.input.position);
        if (system.layout) system.layout = GearTrain::moved(*system.layout, system.input.position);
    });
}

} // namespace

// The stable sort keeps the order of gearsOn among gears of one layer: gears 5, 2 and 7 on layers
// 3, 1 and 1 come out as 2, 7, 5.
std::vector<int> gearsByLayer(const GearLayout& layout, int shaft) {
    std::vector<int> gears = layout.gearsOn(shaft);
    std::ranges::stable_sort(gears, {}, [&](int g) { return layout.gears[size_t(g)].layer; });
    return gears;
}

std::optional<GearSystem> draftGearSystem(const Editor& editor) {
    if (const GearSystem* system = draftRecordOf(editor)) return *system;
    return std::nullopt;
}

std::optional<GearLayout> gearLayout(const Editor& editor) {
    const GearSystem* system = draftRecordOf(editor);
    if (!system) return std::nullopt;
    if (system->layout) return system->layout;
    const auto& layouts = editor.result->gearLayouts;
    // The command and its draft can be dereferenced here because the record above was found in
    // them. Before the first regeneration there may be no entry, and the answer is none.
    if (const auto found = layouts.find(editor.command.get()->draft->id); found != layouts.end()) return found->second;
    return std::nullopt;
}

void startGearSystem(Editor& editor) {
    // Read first, so that neither cancelling the open command nor leaving the sketch can affect
    // which plane is used.
    const auto plane = selectedPlane(editor);
    if (editor.command.get()) editor.cancelCommand();
    if (editor.mode->sketchID()) editor.leaveSketch();
    GearSystem system;
    if (plane) system = placedOn(editor, std::move(system), *plane);
    Command command;
    command.kind = Command::Kind::gearSystem;
    command.modeLocked = true;
    command.activeField = Command::Field::center;
    // The name is taken before `system` is moved from, which the left-to-right order of braced
    // arguments ensures.
    command.draft =
        Feature{UUID::random(), editor.project->nextName(system.name), false, std::move(system), std::nullopt};
    // Both refer by index to the gear system edited before and would point at an unrelated shaft
    // or output in the new one.
    editor.selectedShaft = std::nullopt;
    editor.gearAxleOutput = std::nullopt;
    begin(editor, std::move(command));
}

// The change runs first so that respacing sees the new sizes. With `keepLayout` but no stored
// layout nothing is stored, and the solved one stays in force.
void changeGearSystem(Editor& editor, bool keepLayout, const std::function<void(GearSystem&)>& change) {
    updateGearSystem(editor, [&](GearSystem& system) {
        change(system);
        if (!keepLayout)
            system.layout = std::nullopt;
        else if (system.layout)
            system.layout = GearTrain::respaced(*system.layout, system);
    });
}

void updateGearSystem(Editor& editor, const std::function<void(GearSystem&)>& change) {
    updateDraft<GearSystem>(editor, change);
}

// The record is placed as a copy and then written back whole, so plane, input and layout change in
// one update. Setting the active field to the centre afterwards ends the wait for a plane.
void setGearPlane(Editor& editor, const PlaneRef& plane) {
    const GearSystem* system = draftRecordOf(editor);
    if (!system) return;
    const GearSystem placed = placedOn(editor, *system, plane);
    updateGearSystem(editor, [&](GearSystem& record) { record = placed; });
    editor.command.modify([](std::optional<Command>& c) {
        if (c) c->activeField = Command::Field::center;
    });
}

void setGearLayout(Editor& editor, const GearLayout& layout) {
    updateGearSystem(editor, [&](GearSystem& system) { system.layout = layout; });
}

// Since gearLayout returned a layout, a draft record exists and can be dereferenced. An edit that
// returns none leaves the draft untouched.
void editGearLayout(Editor& editor, int gear, int value, const GearLayoutEdit& edit) {
    const auto layout = gearLayout(editor);
    if (!layout || gear < 0 || size_t(gear) >= layout->gears.size()) return;
    if (const auto edited = edit(*layout, *draftRecordOf(editor), gear, value)) setGearLayout(editor, *edited);
}

void setGearTeeth(Editor& editor, int gear, int teeth) {
    editGearLayout(editor, gear, teeth, [](GearLayout layout, const GearSystem& system, int g, int value) {
        // Out-of-range counts go to the nearer end, 2 to 4 and 500 to 400. Respacing follows
        // because a gear's size, and with it the distance between shafts, depends on its teeth.
        layout.gears[size_t(g)].teeth = std::clamp(value, fewestTeeth, mostTeeth);
        return std::optional(GearTrain::respaced(layout, system));
    });
}

void setGearLayer(Editor& editor, int gear, int layer) {
    editGearLayout(editor, gear, layer, [](GearLayout layout, const GearSystem& system, int g, int value) {
        // With 3 layers, 0 becomes 1 and 5 becomes 3. The upper bound is applied last, so the
        // order is defined even for a layer count below 1, which std::clamp does not allow.
        layout.gears[size_t(g)].layer = std::min(std::max(value, 1), system.layers);
        return std::optional(layout);
    });
}

void addGearIdler(Editor& editor, int shaft) {
    const auto layout = gearLayout(editor);
    if (!layout) return;
    // The entry gear is the one through which the shaft is driven. A shaft without a driver has no
    // mesh to put an idler into, so nothing happens.
    const auto entry = layout->entryGear(shaft);
    const auto driver = entry ? layout->driver(*entry) : std::nullopt;
    if (!driver) return;
    const GearSystem& system = *draftRecordOf(editor);
    // The new layout is complete before setGearLayout touches the draft, so `system`, a reference
    // into that draft, is only read while it is still valid.
    setGearLayout(editor, GearTrain::addingIdler(*layout, {*driver, *entry}, system.teeth.first, system));
}

void removeGearIdler(Editor& editor, int shaft) {
    if (const auto layout = gearLayout(editor)) {
        const std::vector<int> gears = layout->gearsOn(shaft);
        if (!gears.empty())
            if (const auto removed = GearTrain::removingIdler(*layout, gears.front(), *draftRecordOf(editor)))
                setGearLayout(editor, *removed);
    }
    // The shaft may be gone.
    editor.selectedShaft = std::nullopt;
}

// With no stored layout, gearLayout falls back to the one in the editor's result.
void resetGearLayout(Editor& editor) {
    updateGearSystem(editor, [](GearSystem& system) { system.layout = std::nullopt; });
}

void defaultGearOutput(GearSystem& system) {
    system.outputs.push_back({GearRatio{1, 2}, GearSystem::Direction::opposite, std::nullopt, std::nullopt});
}

void addGearOutput(Editor& editor) { changeGearSystem(editor, false, defaultGearOutput); }

void selectAxleOutput(Editor& editor, int output) {
    editor.gearAxleOutput = output;
    editor.command.modify([](std::optional<Command>& c) {
        if (c) c->activeField = Command::Field::points;
    });
}

std::vector<std::string> gearProblems(const Editor& editor) {
    const GearSystem* system = draftRecordOf(editor);
    if (!system || !system->layout) return {};
    return GearTrain::problems(*system->layout, *system);
}

std::optional<double> gearInputAngle(const Editor& editor, int shaft) {
    const auto layout = gearLayout(editor);
    if (!layout || shaft < 0 || size_t(shaft) >= layout->shafts.size()) return std::nullopt;
    const auto entry = layout->entryGear(shaft);
    const auto driver = entry ? layout->driver(*entry) : std::nullopt;
    if (!driver) return std::nullopt;
    // A gear's driver is another gear, so its shaft has to be looked up to get the position the
    // direction starts from.
    const Vec2 d =
        layout->shafts[size_t(shaft)].position - layout->shafts[size_t(layout->gears[size_t(*driver)].shaft)].position;
    // A shaft at (10, 10) driven from (0, 0) gives 45 degrees, one at (-10, 0) gives 180.
    return std::atan2(d.y, d.x) * 180 / M_PI;
}

// Any missing piece, be it a selected shaft, a layout or a resolvable plane, gives no fields. The
// range check matters because the selection can outlast the layout it was made in.
std::vector<CanvasField> gearCanvasFields(const Editor& editor) {
    const auto shaft = editor.selectedShaft.get();
    const auto layout = gearLayout(editor);
    if (!shaft || !layout || *shaft < 0 || size_t(*shaft) >= layout->shafts.size()) return {};
    const GearSystem& system = *draftRecordOf(editor);
    // Qualified because the variable being declared has the same name and would otherwise hide the
    // function in its own initializer.
    const auto plane = Quarvel::plane(editor, system.plane);
    if (!plane) return {};
    const Vec2 centre = layout->shafts[size_t(*shaft)].position;
    std::vector<int> gears = gearsByLayer(*layout, *shaft);
    // There are keys for two teeth fields only, so higher gears on the shaft get none.
    if (gears.size() > 2) gears.resize(2);
    std::vector<CanvasField> fields;
    // With module 2 and 20 teeth the tip radius is 2 + 2 * 20 / 2 = 22, which puts the anchor 22
    // below the shaft's centre in the plane.
    for (size_t i = 0; i < gears.size(); ++i) {
        const GearLayout::Gear& gear = layout->gears[size_t(gears[i])];
        // The tip circle straight below the centre, on the top face of the gear's layer.
        const double tip = system.module + system.module * gear.teeth / 2;
        // Layers count from 1, so the lowest gear is lifted by its width alone. With width 5 and a
        // layer pitch of 6, layer 3 lies at 5 + 6 * 2 = 17.
        const double lift = system.width + system.layerPitch() * (gear.layer - 1);
        CanvasField field;
        field.key = i == 0 ? ValueKey::gearTeeth : ValueKey::gearTeeth2;
        field.anchor = plane->point({centre.x, centre.y - tip}) + plane->normal * lift;
        field.title = "Teeth";
        field.value = gear.teeth;
        // The first label hangs 40 points down and the second 74, so they stay apart even where
        // both anchors fall on the same spot of the screen.
        field.offset = {0, teethLabelDrop + teethLabelStep * double(i)};
        fields.push_back(std::move(field));
    }
    return fields;
}

void setGearInputX(Editor& editor, double x) {
    if (std::isfinite(x)) moveInput(editor, [&](Vec2& p) { p.x = x; });
}

void setGearInputY(Editor& editor, double y) {
    if (std::isfinite(y)) moveInput(editor, [&](Vec2& p) { p.y = y; });
}

// Both coordinates are checked before either is stored, so a half-valid point does not move the
// input along one axis.
void setGearInputPosition(Editor& editor, Vec2 position) {
    if (std::isfinite(position.x) && std::isfinite(position.y)) moveInput(editor, [&](Vec2& p) { p = position; });
}

void setGearInputTurn(Editor& editor, GearSystem::Turn turn) {
    updateGearSystem(editor, [&](GearSystem& system) { system.input.turn = turn; });
}

// The flat is worked out once, when the D shaft is chosen: a 10 mm rod gives 9 mm. It is a stored
// number from then on and does not follow the axle by itself.
void setGearBore(Editor& editor, int choice) {
    updateGearSystem(editor, [&](GearSystem& system) {
        if (choice == 0)
            system.bore = {GearSystem::Bore::Round{}};
        else if (choice == 1)
            system.bore = {GearSystem::Bore::DShaft{flatShare * system.axle.rodDiameter()}};
        else
            system.bore = {GearSystem::Bore::Hex{}};
    });
}

// Storing a flat also makes the bore a D shaft, whatever shape it had.
void setGearBoreFlat(Editor& editor, double flat) {
    if (std::isfinite(flat))
        updateGearSystem(editor, [&](GearSystem& s) { s.bore = {GearSystem::Bore::DShaft{flat}}; });
}

// Switching the plate off discards its sizes, so switching it on again begins from the start
// values.
void setGearBasePlate(Editor& editor, bool on) {
    updateGearSystem(editor, [&](GearSystem& system) {
        system.frame = on ? GearSystem::Frame{startPlate} : GearSystem::Frame{GearSystem::Frame::None{}};
    });
}

// The frame is replaced as a whole, so the caller passes the margin to keep. Only the thickness is
// held to its range, 0.2 becoming 0.5; the margin is stored as given.
void setGearPlateThickness(Editor& editor, double thickness, double margin) {
    if (!std::isfinite(thickness) || !std::isfinite(margin)) return;
    updateGearSystem(editor, [&](GearSystem& system) {
        system.frame = {GearSystem::Frame::Plate{plateThickness(thickness), margin}};
    });
}

// The counterpart for the margin: 130 becomes 100, while the thickness passes through unchanged.
void setGearPlateMargin(Editor& editor, double margin, double thickness) {
    if (!std::isfinite(margin) || !std::isfinite(thickness)) return;
    updateGearSystem(editor, [&](GearSystem& system) {
        system.frame = {GearSystem::Frame::Plate{thickness, plateMargin(margin)}};
    });
}

} // namespace Quarvel
