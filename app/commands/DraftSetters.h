#pragma once
// The command panel's changes of the open command that are not plain numbers: emptying one
// input, choosing the result mode, a hole's kind or fastener, a thread's standard, the edges a
// body stands on, and the centre of a circular curve pattern. None fails or shows a message.
#include <optional>

#include "core/document/FeatureOperation.h"
#include "kernel/core/Plane.h"

namespace Quarvel {

class Editor;

/// The input a clear button empties.
enum class PickSlot {
    sketchPlane,
    profiles,
    axis,
    edges,
    bodies,
    curves,
    center,
    target,
    tools,
    plane,
    path,
    points,
    faces
};

/// Empties one input of the open command, makes it the active one again and regenerates.
void clearPick(Editor& editor, PickSlot slot);
/// The user's choice, which the automatic result mode no longer overrides.
void setResultMode(Editor& editor, TolvaCore::ResultMode mode);
/// A counterbore or nut trap drilled from below gets a bridge layer; a nut trap the nut's sizes.
void setHoleKind(Editor& editor, TolvaCore::Hole::Kind kind);
/// Sizes the hole for the fastener; none only forgets the fastener.
void setFastener(Editor& editor, const std::optional<TolvaCore::Fastener>& fastener);
/// The plane of the open hole draft, or none.
std::optional<TolvaKernel::Plane> holePlane(const Editor& editor);
/// The standard's usual size, fitted to the thread's face when it has one.
void setThreadStandard(Editor& editor, TolvaCore::ScrewThread::Standard standard);
/// Sets a fillet or chamfer draft to the edges its body (else the last visible body) stands on.
void pickBedEdges(Editor& editor);
/// Moves the centre of the curve pattern and applies it again.
void setPatternCenter(Editor& editor, TolvaKernel::Vec2 center);

} // namespace Quarvel
