#include "app/scripts/SmartObjectCommands.h"

#include "app/commands/NumberText.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;

std::string describePlacement(const Editor& editor, const PlaneRef& plane) {
    if (plane.is<PlaneRef::Face>()) {
        const auto& face = plane.get<PlaneRef::Face>();
        return editor.bodyName(face.body) + ", face " + std::to_string(face.face + 1);
    }
    const auto& standard = plane.get<PlaneRef::Standard>();
    std::string text = std::string(title(standard.plane)) + " plane";
    if (standard.offset != 0) text += " + " + formatNumber(standard.offset) + " mm";
    return text;
}

std::vector<Feature> isSmartObjectPlaced(const Editor& editor, const UUID& object) {
    std::vector<Feature> steps;
    for (const Feature& feature : editor.project->features)
        if (feature.operation.is<PlaceCopies>() && feature.operation.get<PlaceCopies>().object == object)
            steps.push_back(feature);
    return steps;
}

void removeSmartObject(Project& project, const UUID& object) {
    if (project.smartObjects)
        std::erase_if(*project.smartObjects, [&](const SmartObject& o) { return o.id == object; });
}

} // namespace Quarvel
