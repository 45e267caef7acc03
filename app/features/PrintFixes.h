#pragma once
// One-click answers to the print check and the print-aware findings of the last regeneration:
// drooping bed fillets become chamfers, round-topped sideways holes get a pointed top, thin walls
// and narrow gaps open a pre-filled Offset Face; and a body's filament slot.
#include <optional>
#include <vector>

#include "app/commands/CommandHooks.h"
#include "core/print/PrintCheck.h"

namespace Quarvel {

class Editor;

/// Turns the open fillet command into a chamfer of the same edges and size: a chamfer on the
/// bed prints where a round would droop. Other commands stay as they are.
void useChamferInstead(Editor& editor);
/// The fillets on the bed whose first layer leans past the overhang limit, steepest first.
std::vector<BedFilletFix> bedFilletFixes(const Editor& editor);
/// Chamfers the bed edges of a fillet step: the whole step, or a new chamfer step before it.
void chamferBedFillet(Editor& editor, const TolvaCore::UUID& feature);
/// The active holes lying on their side with a round top, in timeline order.
std::vector<SidewaysHoleFix> sidewaysHoleFixes(const Editor& editor);
void makeTeardrop(Editor& editor, const TolvaCore::UUID& feature);
/// The face offset that makes a thin wall two nozzle lines thick, or none.
std::optional<FaceFix> thickenWallFix(const Editor& editor, const TolvaCore::PrintSpot& spot);
/// The face offset (negative) that opens a narrow gap past the nozzle, or none.
std::optional<FaceFix> widenGapFix(const Editor& editor, const TolvaCore::PrintSpot& spot);
/// Opens Offset Face with the fix, for the user to confirm; nothing without a fix.
void thickenWall(Editor& editor, const TolvaCore::PrintSpot& spot);
void widenGap(Editor& editor, const TolvaCore::PrintSpot& spot);
/// None is the default filament.
void setFilament(Editor& editor, std::optional<int> filament, const TolvaCore::UUID& body);

} // namespace Quarvel
