#pragma once
// What the open command would take under a view point, and the hit tests that decide it: the
// sketches offered, the sketch region, curve, origin plane and axis under the pointer, and how
// deep a body lies along the view ray. Pure queries of the editor's current state.
#include <optional>
#include <vector>

#include "app/editor/CommandLayer.h"
#include "app/editor/Pick.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;

/// A sketch curve under the pointer.
struct CurveHit {
    UUID sketch;
    UUID entity;
};

/// An origin plane under the pointer, with its distance along the view ray.
struct OriginPlaneHit {
    TolvaCore::StandardPlane plane = TolvaCore::StandardPlane::xy;
    double distance = 0;
};

/// An axis near the pointer: its screen distance, and the score that ranks it (sketch lines
/// first, then body edges, then world and sketch axes).
struct AxisHit {
    TolvaCore::Revolve::Axis axis;
    double distance = 0;
    double score = 0;
};

/// The pick the open command would take at a view point, by its pick mode; none without a command.
std::optional<Pick> commandPick(const Editor& editor, TolvaKernel::Vec2 at);
/// The sketch steps whose regions and lines commands offer, in timeline order: those not hidden
/// and not consumed (except by the step being edited), and the open draft's profile sketch.
std::vector<UUID> shownSketchIDs(const Editor& editor);
/// The smallest region under the pointer of the nearest sketch plane that has one there; the
/// sketches are the given ones, else the shown ones.
std::optional<RegionHit> sketchRegion(const Editor& editor, TolvaKernel::Vec2 at,
                                      const std::optional<std::vector<UUID>>& sketches = std::nullopt);
/// The nearest curve within 8 view points of an offered sketch (shown, holding the draft's path,
/// or visible to an open split).
std::optional<CurveHit> sketchCurve(const Editor& editor, TolvaKernel::Vec2 at);
/// The open pipe, sweep or rib draft's path lies in the sketch.
bool isPathSketch(const Editor& editor, const UUID& sketch);
/// The nearest origin plane under the pointer, within its drawn square.
std::optional<OriginPlaneHit> originPlane(const Editor& editor, TolvaKernel::Vec2 at);
/// The best-scored axis candidate within 8 view points.
std::optional<AxisHit> axisCandidate(const Editor& editor, TolvaKernel::Vec2 at);
/// How far along the view ray the body's render mesh is first met, in the result without the
/// open command.
std::optional<double> rayDistance(const Editor& editor, const UUID& body, TolvaKernel::Vec2 at);

} // namespace Quarvel
