#pragma once
// Placing a Part Library part: the library command, whose preview is built again in the
// background after every change of the part's values, its position or the project, and whose OK
// writes that preview into the project as one change.
#include <optional>
#include <string>

#include "core/document/LibraryInstance.h"
#include "core/script/PartLibrary.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;

/// Opens the library command for a new placement of the part: 10 mm beyond the visible bodies, at
/// their smallest y, on a 0.1 mm grid; at the origin without visible bodies.
void placeLibraryPart(Editor& editor, const TolvaCore::LibraryPart& part);
/// Opens the library command on a placed part; nothing when the project no longer holds it or its
/// steps cannot be told apart from the rest of the timeline.
void editLibraryInstance(Editor& editor, const TolvaCore::LibraryInstance& instance);
/// Write one value into the open part's script and build it again; nothing without a library command.
void setLibraryPartValue(Editor& editor, const std::string& name, double value);
void setLibraryPartText(Editor& editor, const std::string& name, const std::string& text);
void setLibraryPartPosition(Editor& editor, TolvaKernel::Vec2 position);
/// Starts a build of the open library part on the stored project. The script runs on the window's
/// library thread, the evaluation for the moving step on its regeneration thread; only the newest
/// build's result is applied.
void rebuildLibraryPreview(Editor& editor);
/// A step the part added failed in the last regeneration.
bool libraryPartHasFailedStep(const Editor& editor);
/// Writes the preview into the project and selects the part's last step; refused unless the
/// preview was built from the project as it is now.
void commitLibraryPart(Editor& editor);
/// The placement holding the selected step, else the first one that made a selected face's or
/// edge's body.
std::optional<TolvaCore::LibraryInstance> libraryInstanceForSelection(const Editor& editor);

} // namespace Quarvel
