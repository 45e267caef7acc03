#pragma once
// Smart objects on the editor's side: making one, the Place Copies command with its draft setters
// and clicks, the text naming a placement plane, and the project edits that keep the objects.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/document/Project.h"
#include "core/model/PlaneRef.h"
#include "core/script/ScriptParameters.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;

/// "XY plane", "XZ plane + -2.5 mm" (the offset in the user's number format), or for a face
/// "Body 2, face 4": the body's name and the face counted from 1.
std::string describePlacement(const Editor& editor, const TolvaCore::PlaneRef& plane);
/// The Place Copies steps of the whole timeline that place the object, suppressed and rolled-back
/// ones included, in timeline order; the object is placed while the list is not empty.
std::vector<TolvaCore::Feature> isSmartObjectPlaced(const Editor& editor, const TolvaCore::UUID& object);

// Project edits, each made through `Editor::updateProject` by the callers.
void appendSmartObject(TolvaCore::Project& project, TolvaCore::SmartObject object);
/// The first object with the id takes the name and script; nothing without one.
void updateSmartObject(TolvaCore::Project& project, const TolvaCore::UUID& object, const std::string& name,
                       const std::string& source);
/// Removes every smart object with the id, keeping the order of the others.
void removeSmartObject(TolvaCore::Project& project, const TolvaCore::UUID& object);

/// Appends a smart object named `name`, numbered " 2", " 3"… when the name is taken, as one
/// change, and gives its id.
TolvaCore::UUID addSmartObject(Editor& editor, const std::string& name, const std::string& source);
/// Opens Place Copies of the object (none: the project's last one), over the selected faces of
/// one body when faces are selected; without any object it only says how to make one.
void placeCopies(Editor& editor, const std::optional<TolvaCore::UUID>& object);

// Setters of the open Place Copies draft; they check nothing, and do nothing without the draft.
/// 0 points, 1 a 3 × 3 grid on XY 10 mm apart, anything else the faces of the target body.
void setPlaceCopiesKind(Editor& editor, int kind);
void clearPlaceCopiesPoints(Editor& editor);
void setPlaceCopiesValue(Editor& editor, double value, const std::string& name);
/// The binding setters change nothing for an index that names no binding.
void setBindingValue(Editor& editor, int index, const std::string& name);
void setBindingFormula(Editor& editor, int index, const std::string& formula);
void removeBinding(Editor& editor, int index);
void setPlaceCopiesTurn(Editor& editor, double degrees);
void setGridOnOriginPlane(Editor& editor, TolvaCore::StandardPlane plane, int columns, int rows,
                          TolvaKernel::Vec2 spacing);

/// A viewport click of Place Copies, judged against the bodies without the draft: a point near a
/// placed one takes it away, else one goes on the body or the floor; a grid moves to the clicked
/// flat face or origin plane; a surface click adds or removes the face.
void pickForPlaceCopies(Editor& editor, TolvaKernel::Vec2 at);

} // namespace Quarvel
