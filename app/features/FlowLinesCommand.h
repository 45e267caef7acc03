#pragma once
// Flow Lines: printable lines winding round an upright axis over a surface of revolution. The
// command starts from a design stood on the selected plane or flat face, moves to another plane
// by a click while its "Stand on" row waits, and takes every other change as an edit of the
// whole record.
#include <functional>

#include "core/formula/FlowLines.h"
#include "core/model/PlaneRef.h"

namespace Quarvel {

class Editor;

/// Opens the command with `lines` as its draft, stood on the selected plane when there is one.
void beginFlowLines(Editor& editor, const TolvaCore::FlowLines& lines);
/// The lines stood on a plane with the axis at its origin, or at the centre of a face's
/// rectangle joined to the face's body; leaving a face of the body they joined makes them a new
/// body again.
TolvaCore::FlowLines placeFlowLines(const Editor& editor, TolvaCore::FlowLines lines, const TolvaCore::PlaneRef& on);
/// Stands the open flow-lines draft on a plane and stops taking clicks for it.
void pickForFlowLines(Editor& editor, const TolvaCore::PlaneRef& on);
/// Changes the open flow-lines draft's record, then refreshes and regenerates.
void changeFlowLines(Editor& editor, const std::function<void(TolvaCore::FlowLines&)>& edit);

} // namespace Quarvel
