#pragma once
// The figures of the measure command: the distance between two measured points and the gap
// between two parallel faces, then the picked face, and the size, volume, solid weight and
// overhangs of the last picked body. Figures that cannot be made are left out.
#include <string>
#include <vector>

#include "app/panels/PanelRows.h"

namespace Quarvel {

class Editor;
struct Command;

std::vector<PanelRow> measureResults(Editor& editor, const Command& command);
/// "None past 45°" under 1 mm² of overhang, else "1.5 mm² past 45°"; the limit in whole degrees.
std::string overhangText(double area, double limit);

} // namespace Quarvel
