/*
 * Supplies the fixed data around a flow-lines record: the variable names its formulas may use and
 * the ready-made shells. The shells pass through make() and then get their line width and
 * thickness, and preset() searches them by name.
 */
#include "core/formula/FlowLines.h"

namespace TolvaCore {

namespace {

using P = FunctionBody::Parameter;

FlowLines shell(std::string name, std::string profile, double height, int count, std::string path, bool crossing,
                double lineWidth, double thickness, std::vector<P> parameters) {
    FlowLines f = FlowLines::make(std::move(name), std::move(profile), height, count, std::move(path), crossing,
                                  std::move(parameters));
    f.lineWidth = lineWidth;
    f.thickness = thickness;
    return f;
}

} // namespace

FlowLines FlowLines::make(std::string name, std::string profile, double height, int count, std::string path,
                          bool crossing, std::vector<FunctionBody::Parameter> parameters) {
    FlowLines f;
    f.name = std::move(name);
    f.profile = std::move(profile);
    f.height = height;
    f.count = count;
    f.path = std::move(path);
    f.crossing = crossing;
    f.parameters = std::move(parameters);
    return f;
}

const std::vector<std::string>& FlowLines::profileVariables() {
    static const std::vector<std::string> names{"z", "t"};
    return names;
}

const std::vector<std::string>& FlowLines::pathVariables() {
    // The order is a contract: lines() in FlowLinesBodies fills the slots by position, so swapping
    // two names would still compile but feed the wrong values.
    static const std::vector<std::string> names{"t", "z", "i", "n", "p"};
    return names;
}

const std::vector<FlowLines>& FlowLines::presets() {
    // Paths are in degrees. For 24 lines p is 15, so the first shell with k at 3 turns by 45
    // degrees up to the top. In the last, i - 2*floor(i/2) is 0 for even and 1 for odd lines,
    // which end 2 or 3 spacings on.
    static const std::vector<FlowLines> list{
        shell("Lattice Shade", "60 - 18*t + 9*sin(3*pi*t)", 160, 24, "k * p * t", true, 2.4, 1.6, {P{"k", 3, 0.5, 8}}),
        shell("Twisted Vase", "35 + 20*sin(pi*t)", 150, 16, "turn * t", false, 3, 2, {P{"turn", 120, 0, 360}}),
        shell("Wavy Lines", "55 + 6*cos(2*pi*t)", 140, 20, "a * p * sin(2*pi*w*t)", true, 2, 1.6,
              {P{"a", 0.5, 0, 2}, P{"w", 2, 0.5, 6}}),
        shell("Braid", "50 + 10*sin(2*pi*t)^2", 150, 12, "p * (2 + (i - 2*floor(i/2))) * t + p/2 * sin(2*pi*t)", true,
              2.6, 1.6, {}),
    };
    return list;
}

std::optional<FlowLines> FlowLines::preset(std::string_view name) {
    // The match is returned as a copy, so changing it leaves the shared list alone.
    for (const FlowLines& p : presets())
        if (p.name == name) return p;
    return std::nullopt;
}

} // namespace TolvaCore
