#pragma once
// What is read off an open command without changing it: what a click looks for, the picks its
// draft holds, its plane, whether it is ready, its title and step prompt; and the small value
// types that travel with commands.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/Command.h"
#include "app/editor/Pick.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

/// What a viewport click or hover looks for while a command is open.
enum class PickMode {
    plane,
    profile,
    edge,
    body,
    axis,
    sketchCurve,
    sketchPoint,
    curveChain,
    holePoint,
    face,
    measure,
    gearShaft,
    position,
};

/// An editable value label hanging in the viewport, identified by its key.
struct CanvasField {
    ValueKey key = ValueKey::sketchOffset;
    /// Model point the label hangs from.
    TolvaKernel::Vec3 anchor;
    std::string title;
    double value = 0;
    std::string unit;
    /// Points from the projected anchor, and further offsets to try when the first overlaps.
    TolvaKernel::Vec2 offset;
    std::vector<TolvaKernel::Vec2> alternatives;
    friend bool operator==(const CanvasField&, const CanvasField&) = default;
};

/// A drag arrow that sets one value.
struct Gizmo {
    ValueKey key = ValueKey::sketchOffset;
    TolvaKernel::Vec3 origin;
    TolvaKernel::Vec3 direction;
    double value = 0;
    /// Red, green, blue, alpha from 0 to 1; absent for the default arrow colour.
    std::optional<std::array<float, 4>> color;

    friend bool operator==(const Gizmo&, const Gizmo&) = default;

    TolvaKernel::Vec3 tip() const { return origin + direction * value; }
    /// The arrow points the way the value grows from the origin.
    TolvaKernel::Vec3 arrowDirection() const { return value < 0 ? -direction : direction; }
};

/// "PLA", "PETG", "ABS", "ASA", "TPU", "Nylon".
inline constexpr std::pair<PrintMaterial, std::string_view> printMaterialWords[] = {
    {PrintMaterial::pla, "PLA"}, {PrintMaterial::petg, "PETG"}, {PrintMaterial::abs, "ABS"},
    {PrintMaterial::asa, "ASA"}, {PrintMaterial::tpu, "TPU"},   {PrintMaterial::nylon, "Nylon"}};
std::string_view rawValue(PrintMaterial material);
/// Exactly one of the six words, case and all.
std::optional<PrintMaterial> printMaterialFromRaw(std::string_view text);

PickMode pickMode(const Command& command);
/// The profile points and faces of an extrude or revolve draft.
std::vector<TolvaKernel::Vec2> draftProfilePoints(const Command& command);
std::vector<TolvaCore::FaceRef> draftFaces(const Command& command);
/// The profiles of a sweep, loft or emboss draft.
std::vector<TolvaCore::ProfileRef> draftProfiles(const Command& command);
/// The path curves of a pipe, rib or sweep draft.
std::vector<UUID> sweepPath(const Command& command);
std::optional<TolvaCore::Revolve::Axis> revolveAxis(const Command& command);
/// The sketch an extrude or revolve draft takes its profiles from.
std::optional<UUID> profileSketch(const Command& command);
/// The command's plane moved by its typed offset.
std::optional<TolvaCore::PlaneRef> offsetPlane(const Command& command);
/// The command's curves as sketch entity picks.
std::vector<Pick> curvePicks(const Command& command);

/// The command has every input it needs.
bool isReady(const Command& command);
/// The draft is put into the project shown: once ready, and for function and map drafts at once.
bool previewsDraft(const Command& command);

std::string title(const Command& command);
/// The library part's title, "Edit " before it when a placed part is re-edited.
std::string libraryTitle(const Command& command);
/// What the user is to do next; absent when the command waits for no pick.
std::optional<std::string> prompt(const Command& command);

} // namespace Quarvel
