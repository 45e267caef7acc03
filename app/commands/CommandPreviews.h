#pragma once
// What the renderer and the picking read off the open command without changing it: the profile
// regions its draft uses, the axes it can offer and the segment drawn for a chosen axis.
#include <optional>
#include <set>
#include <vector>

#include "core/document/Revolve.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;

/// An axis the command offers, with the model segment it is drawn and picked by.
struct AxisCandidate {
    TolvaCore::Revolve::Axis axis;
    TolvaKernel::Vec3 from;
    TolvaKernel::Vec3 to;
};

/// World and sketch axes reach this far (mm) on each side of their origin: 0.35 of the model
/// height seen at the camera target, never under 30 mm.
double axisReach(const Editor& editor);
/// The indexes of the profile sketch's regions in the result that the draft's profile points fall in.
std::set<int> pickedProfileRegions(const Editor& editor);
/// The world axes, the lines of the offered sketches and the straight edges of visible bodies.
std::vector<AxisCandidate> axisCandidates(const Editor& editor);
/// The segment drawn for an axis: sketch lines lengthened by a quarter at each end.
std::optional<std::pair<TolvaKernel::Vec3, TolvaKernel::Vec3>> axisPreview(const Editor& editor,
                                                                           const TolvaCore::Revolve::Axis& axis);

} // namespace Quarvel
