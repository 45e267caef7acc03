#pragma once
// The commands that make computed bodies: a formula made into a body and a height map made into
// a relief. They start on the selected plane or flat face, size themselves to a face they are
// placed on, choose the body they add to, and take in map files while open.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/formula/FunctionBody.h"
#include "core/maps/MapImport.h"
#include "core/maps/MapPreparation.h"
#include "core/model/PlaneRef.h"

namespace Quarvel {

class Editor;
using TolvaCore::UUID;

/// The axis-aligned rectangle a flat face covers in its own plane's coordinates.
struct FaceRect {
    TolvaKernel::Vec2 centre;
    /// Along the plane's x and y directions.
    TolvaKernel::Vec2 size;
    friend bool operator==(const FaceRect&, const FaceRect&) = default;
};

/// Starts Function to Body from a preset, placed on the selected plane or flat face.
void beginFunctionBody(Editor& editor, const TolvaCore::FunctionBody& preset);
/// Starts Map to Body from a map file or contour drawing, or without a name from a generated
/// landscape.
void beginMapImport(Editor& editor, const std::optional<std::string>& name, const std::vector<uint8_t>& data);

/// The first selected flat face of the last result or origin plane, as a plane reference.
std::optional<TolvaCore::PlaneRef> selectedPlane(const Editor& editor);
/// The rectangle of a flat face of a body of either result, or none.
std::optional<FaceRect> faceRect(const Editor& editor, const UUID& body, int face);

/// The record placed on a plane: on a face it is centred on it, sized to it and joins its body.
TolvaCore::FunctionBody placeFunction(const Editor& editor, TolvaCore::FunctionBody function,
                                      const TolvaCore::PlaneRef& on);
TolvaCore::MapImport placeMap(const Editor& editor, TolvaCore::MapImport map, const TolvaCore::PlaneRef& on,
                              const TolvaCore::MapBodies::Attachments& attachments);
/// Places the open function or map draft on a clicked plane or face.
void placeGeneratedBody(Editor& editor, const TolvaCore::PlaneRef& on);
/// Makes a body (or none: a new body) the one the function or map draft adds to.
void setGeneratedTarget(Editor& editor, const std::optional<UUID>& body);
/// The target of the open function or map draft.
std::optional<UUID> draftTarget(const Editor& editor);

/// Edits of the open function or map draft; drafts of other records are stored back unchanged.
void updateFunction(Editor& editor, const std::function<void(TolvaCore::FunctionBody&)>& edit);
void updateMap(Editor& editor, const std::function<void(TolvaCore::MapImport&)>& edit);
/// Switches the open map draft to a new generated landscape of its size.
void generateLandscape(Editor& editor);
/// Cuts the open map draft to a rectangle, a circle, where it has data, or the face it lies on.
void setMapOutline(Editor& editor, const TolvaCore::MapImport::Outline& outline);
/// Points the open map draft at a file the project keeps under `attachment`.
void loadMapRaster(Editor& editor, bool svg, const std::string& attachment, const std::string& name,
                   const std::vector<uint8_t>& data);

} // namespace Quarvel
