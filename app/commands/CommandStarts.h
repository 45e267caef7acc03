#pragma once
// Starting each tool: a draft step built from the selection with the tool's start values, in a
// fresh command that replaces any open one. No start fails or shows a message; what the
// selection does not supply stays empty and the step prompt asks for it.
#include <optional>
#include <vector>

#include "core/document/FeatureOperation.h"
#include "core/document/Fastener.h"
#include "core/sketch/SketchPattern.h"
#include "kernel/core/Shape.h"

namespace Quarvel {

class Editor;
using TolvaCore::UUID;

void beginExtrude(Editor& editor);
void beginRevolve(Editor& editor);
void beginSweep(Editor& editor);
void beginLoft(Editor& editor);
void beginPipe(Editor& editor);
void beginRib(Editor& editor);
void beginEmboss(Editor& editor);
/// A plain hole without a kind, else a hole sized for that hardware's default size.
void beginHole(Editor& editor, std::optional<TolvaCore::Fastener::Kind> kind);
/// On the first selected face (joined to its body), a first-picked origin plane, or xy.
void beginPrimitive(Editor& editor, const TolvaCore::Primitive::Kind& kind);
/// Moves, patterns or offsets the picked curves of the sketch being edited, which stays open;
/// outside sketch mode nothing happens.
void beginSketchPattern(Editor& editor, TolvaCore::SketchPattern::Kind kind);

void beginMove(Editor& editor);
void beginBodyPattern(Editor& editor, TolvaCore::BodyPattern::Kind kind);
void beginScale(Editor& editor);
void beginMirror(Editor& editor);
void beginCombine(Editor& editor);
/// Splits the first selected body by a selected origin plane, or along the selected curves of
/// the sketch being edited.
void beginSplit(Editor& editor);

/// A plain hole with a teardrop roof.
void beginTeardropHole(Editor& editor);
/// A plane split with a twist lock.
void beginTwistLock(Editor& editor);
/// Splits a body too large for the printer into bed-sized pieces joined by filament pins, and
/// shows the bed.
void beginSplitToBed(Editor& editor, std::optional<UUID> body);
/// A chamfer of the edges that a body stands on.
void beginBedChamfer(Editor& editor);
/// Puts a twist lock on a split in plane mode; other operations stay.
void applyTwistLock(TolvaCore::FeatureOperation& operation);

/// Fillet when true, else chamfer, of the selected edges of the first edge's body.
void beginEdgeTreatment(Editor& editor, bool fillet);
void beginShell(Editor& editor);
/// Without a body, the selected faces of the first face's body.
void beginOffsetFaces(Editor& editor, std::optional<UUID> body, std::vector<int> faces, double distance);
void beginThread(Editor& editor);
/// Fills in the thread's face and the catalogue size that fits it; false, changing nothing, when
/// the face is not round.
bool fitThread(const Editor& editor, TolvaCore::ScrewThread& thread, const UUID& body, int face);

/// The profiles named by the selected regions, in picking order.
std::vector<TolvaCore::ProfileRef> selectedProfileRefs(const Editor& editor);
/// The selection's first pick when it is an origin plane.
std::optional<TolvaCore::PlaneRef> selectedOriginPlane(const Editor& editor);
/// The bodies of the selected faces and edges, each once, in picking order.
std::vector<UUID> selectedBodyIDs(const Editor& editor);
/// From the result without the open command, else the one shown.
std::optional<TolvaKernel::Shape::Bounds> bodyBounds(const Editor& editor, const UUID& body);
std::optional<TolvaKernel::Shape::Bounds> unionBounds(const Editor& editor, const std::vector<UUID>& bodies);
/// The centre of `unionBounds`, the origin without one.
TolvaKernel::Vec3 unionCenter(const Editor& editor, const std::vector<UUID>& bodies);
/// Some body of the result without the open command is not hidden.
bool hasVisibleBody(const Editor& editor);
/// The visible bodies wider, deeper or taller than the bed of the printer in force.
std::vector<UUID> bodiesOverBed(const Editor& editor);

} // namespace Quarvel
