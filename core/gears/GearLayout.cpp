#include "core/gears/GearLayout.h"

#include "core/model/References.h"

namespace TolvaCore {

Json toJSON(const GearLayout::Shaft& shaft) {
    return {
        {"position", toJSON(shaft.position)}, {"isInput", toJSON(shaft.isInput)}, {"outputs", toJSON(shaft.outputs)}};
}

GearLayout::Shaft fromJSON(const Json& json, GearLayout::Shaft*) {
    return {field<TolvaKernel::Vec2>(json, "position"), field<bool>(json, "isInput"),
            field<std::vector<int>>(json, "outputs")};
}

Json toJSON(const GearLayout::Gear& gear) {
    return {{"shaft", toJSON(gear.shaft)},
            {"layer", toJSON(gear.layer)},
            {"teeth", toJSON(gear.teeth)},
            {"phase", toJSON(gear.phase)},
            {"idler", toJSON(gear.idler)}};
}

GearLayout::Gear fromJSON(const Json& json, GearLayout::Gear*) {
    return {field<int>(json, "shaft"), field<int>(json, "layer"), field<int>(json, "teeth"),
            field<double>(json, "phase"), field<bool>(json, "idler")};
}

Json toJSON(const GearLayout::Mesh& mesh) { return {{"driver", toJSON(mesh.driver)}, {"driven", toJSON(mesh.driven)}}; }

GearLayout::Mesh fromJSON(const Json& json, GearLayout::Mesh*) {
    return {field<int>(json, "driver"), field<int>(json, "driven")};
}

Json toJSON(const GearLayout& layout) {
    return {{"shafts", toJSON(layout.shafts)}, {"gears", toJSON(layout.gears)}, {"meshes", toJSON(layout.meshes)}};
}

GearLayout fromJSON(const Json& json, GearLayout*) {
    return {field<std::vector<GearLayout::Shaft>>(json, "shafts"), field<std::vector<GearLayout::Gear>>(json, "gears"),
            field<std::vector<GearLayout::Mesh>>(json, "meshes")};
}

} // namespace TolvaCore

size_t std::hash<TolvaCore::GearLayout::Mesh>::operator()(const TolvaCore::GearLayout::Mesh& mesh) const noexcept {
    size_t seed = std::hash<int>{}(mesh.driver);
    TolvaCore::hashCombine(seed, std::hash<int>{}(mesh.driven));
    return seed;
}
