#pragma once
// The gear-system command: its start on the selected plane or face, the draft's write-back with
// the rule that keeps a hand-edited layout (respaced) through size changes and drops it through
// train changes, the edits of one gear's teeth and layer, idlers and outputs, the problems of a
// hand-edited layout and the teeth shown on the canvas for the selected shaft.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/CommandModel.h"
#include "core/gears/GearSystem.h"

namespace Quarvel {

class Editor;

/// The record of the open gear-system draft; none without one.
std::optional<TolvaCore::GearSystem> draftGearSystem(const Editor& editor);
/// The layout in force: the draft's stored one, else the one the last regeneration solved for it.
std::optional<TolvaCore::GearLayout> gearLayout(const Editor& editor);

/// Opens the command on a new gear system, stood on the selected plane or flat face.
void startGearSystem(Editor& editor);
/// Changes the draft's record; then a stored layout is respaced for the new sizes when
/// `keepLayout`, else dropped so that the next regeneration solves the train afresh.
void changeGearSystem(Editor& editor, bool keepLayout, const std::function<void(TolvaCore::GearSystem&)>& change);
/// Changes the draft's record, leaving its layout as the change left it.
void updateGearSystem(Editor& editor, const std::function<void(TolvaCore::GearSystem&)>& change);
/// Stands the gears on a plane with the input at its origin, or at the centre of a face's extent;
/// a stored layout moves with the input.
void setGearPlane(Editor& editor, const TolvaCore::PlaneRef& plane);
void setGearLayout(Editor& editor, const TolvaCore::GearLayout& layout);
/// An edit of the layout in force at one gear; a layout it returns is stored.
using GearLayoutEdit = std::function<std::optional<TolvaCore::GearLayout>(
    const TolvaCore::GearLayout& layout, const TolvaCore::GearSystem& system, int gear, int value)>;
/// Runs `edit` when a layout is in force and the gear is in it.
void editGearLayout(Editor& editor, int gear, int value, const GearLayoutEdit& edit);
/// 4…400 teeth, then the layout is respaced and stored.
void setGearTeeth(Editor& editor, int gear, int teeth);
/// 1…the system's layer count; stored without respacing.
void setGearLayer(Editor& editor, int gear, int layer);
/// An idler of the fewest allowed teeth between the shaft's entry gear and its driver.
void addGearIdler(Editor& editor, int shaft);
/// Takes out the idler on the shaft, when its first gear is one; the shaft is deselected always.
void removeGearIdler(Editor& editor, int shaft);
void resetGearLayout(Editor& editor);
/// Appends an output at half the input's speed turning the other way.
void defaultGearOutput(TolvaCore::GearSystem& system);
/// Appends the default output; a new output needs a new train, so the stored layout goes.
void addGearOutput(Editor& editor);
/// The next click places this output's axle.
void selectAxleOutput(Editor& editor, int output);
/// What would not work in a hand-edited layout; empty while the layout is solved.
std::vector<std::string> gearProblems(const Editor& editor);
/// The direction from the shaft's driver to the shaft, degrees in −180…180; none for a shaft
/// nothing drives.
std::optional<double> gearInputAngle(const Editor& editor, int shaft);
/// The gears of a shaft from the lowest layer up.
std::vector<int> gearsByLayer(const TolvaCore::GearLayout& layout, int shaft);
/// The teeth of the selected shaft's two lowest gears, hung below each gear on its layer's top.
std::vector<CanvasField> gearCanvasFields(const Editor& editor);

// The panel's field setters; a number that is not finite changes nothing.
void setGearInputX(Editor& editor, double x);
void setGearInputY(Editor& editor, double y);
void setGearInputPosition(Editor& editor, TolvaKernel::Vec2 position);
void setGearInputTurn(Editor& editor, TolvaCore::GearSystem::Turn turn);
/// 0 round, 1 a D shaft whose flat is 0.9 of the axle's diameter, anything else hex.
void setGearBore(Editor& editor, int choice);
void setGearBoreFlat(Editor& editor, double flat);
/// On: a plate 3 mm thick with a 6 mm margin; off: no frame.
void setGearBasePlate(Editor& editor, bool on);
/// 0.5…30 mm, with the margin given.
void setGearPlateThickness(Editor& editor, double thickness, double margin);
/// 0…100 mm, with the thickness given.
void setGearPlateMargin(Editor& editor, double margin, double thickness);

} // namespace Quarvel
