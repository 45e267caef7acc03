/*
 * Edits a gear layout as a value: the layout passed in stays untouched and a changed copy comes
 * back, or an unchanged or empty result when the edit does not apply. Edits that shift shafts
 * against each other end in phased(), because tooth angles depend on where the centres stand.
 * respaced() restores mesh distances from the input outwards, and both idler edits finish with it
 * after rewiring. problems() changes nothing and puts what does not fit into sentences.
 */
#include "core/gears/GearProfile.h"
#include "core/gears/GearTrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore::GearTrain {

using TolvaKernel::Vec2;

namespace {

// Shafts closer than this stand on one point; a move below it is no move.
constexpr double negligible = 1e-9;
// Meshing shafts off their centre distance by more than this are reported.
constexpr double meshTolerance = 0.05;
// Gears and shafts closer than their radii plus this collide.
constexpr double collisionMargin = 0.2;

bool validShaft(const GearLayout& layout, int shaft) { return shaft >= 0 && shaft < int(layout.shafts.size()); }
bool validGear(const GearLayout& layout, int gear) { return layout.isValid(gear); }

// Indexes without a check, so callers test validGear first.
Vec2 shaftOf(const GearLayout& layout, int gear) {
    return layout.shafts[size_t(layout.gears[size_t(gear)].shaft)].position;
}

// The fit's gap goes in as backlash: with module 1 and a gap of 0.1, gears of 20 and 40 teeth
// stand at 0.1 + 30 = 30.1 mm.
double centreDistance(const GearSystem& system, int a, int b) {
    return GearProfile::centreDistance(a, b, system.module, gap(system.fit));
}

std::string gearName(const GearLayout& layout, int gear) {
    return "Gear " + std::to_string(gear + 1) + " (" + std::to_string(layout.gears[size_t(gear)].teeth) + " t)";
}

std::optional<int> inputShaft(const GearLayout& layout) {
    for (int s = 0; s < int(layout.shafts.size()); ++s)
        if (layout.shafts[size_t(s)].isInput) return s;
    return std::nullopt;
}

} // namespace

GearLayout rephased(const GearLayout& layout) { return phased(layout); }

// The position is the target of the input shaft. A shift common to all shafts keeps the directions
// between centres, so the phases are not recomputed.
GearLayout moved(const GearLayout& layout, Vec2 position) {
    const auto input = inputShaft(layout);
    if (!input) return layout;
    GearLayout result = layout;
    const Vec2 offset = position - layout.shafts[size_t(*input)].position;
    for (auto& shaft : result.shafts) shaft.position += offset;
    return result;
}

// Swings a shaft, with all it drives, about the gear that drives it, so distances within that
// group stay as they are. The angle is the resulting direction from driver to shaft in degrees,
// not a step.
GearLayout turned(const GearLayout& layout, int shaft, double angle) {
    if (!validShaft(layout, shaft)) return layout;
    const auto entry = layout.entryGear(shaft);
    if (!entry) return layout;
    const int driver = *layout.driver(*entry);
    if (!validGear(layout, driver)) return layout;
    const Vec2 pivot = shaftOf(layout, driver);
    const Vec2 d = layout.shafts[size_t(shaft)].position - pivot;
    // A shaft now at 30 degrees with an angle of 90 turns by 60.
    const double by = angle * std::numbers::pi / 180 - std::atan2(d.y, d.x);
    const double c = std::cos(by), s = std::sin(by);
    GearLayout result = layout;
    for (int t : layout.downstream(shaft)) {
        if (!validShaft(layout, t)) continue;
        const Vec2 r = layout.shafts[size_t(t)].position - pivot;
        result.shafts[size_t(t)].position = pivot + Vec2{r.x * c - r.y * s, r.x * s + r.y * c};
    }
    return phased(result);
}

// Walks breadth first from the input's shaft along the driving direction. Each driven shaft keeps
// its direction from the driver and slides to the needed distance, taking its downstream shafts
// along. Shafts not reached this way stay put.
GearLayout respaced(const GearLayout& layout, const GearSystem& system) {
    const auto input = layout.inputGear();
    if (!input) return layout;
    GearLayout result = layout;
    std::vector<int> queue{layout.gears[size_t(*input)].shaft};
    for (size_t next = 0; next < queue.size(); ++next) {
        const int visited = queue[next];
        for (const auto& mesh : result.meshes) {
            if (!validGear(result, mesh.driver) || !validGear(result, mesh.driven) ||
                result.gears[size_t(mesh.driver)].shaft != visited)
                continue;
            const int target = result.gears[size_t(mesh.driven)].shaft;
            const Vec2 from = result.shafts[size_t(visited)].position, to = result.shafts[size_t(target)].position;
            const Vec2 d = to - from;
            const double len = TolvaKernel::length(d);
            // Shafts on one point give no direction to divide out, so the x axis is taken.
            const Vec2 dir = len <= negligible ? Vec2{1, 0} : d / len;
            const double needed = centreDistance(system, result.gears[size_t(mesh.driver)].teeth,
                                                 result.gears[size_t(mesh.driven)].teeth);
            // From (0, 0) to (0, 25) with 30.1 needed, the move is (0, 5.1).
            const Vec2 move = from + dir * needed - to;
            if (TolvaKernel::length(move) > negligible)
                for (int t : result.downstream(target))
                    if (validShaft(result, t)) result.shafts[size_t(t)].position += move;
            // Each shaft is queued once, which ends the walk in a loop of meshes. A shaft driven
            // through two meshes is placed by each in turn.
            if (std::find(queue.begin(), queue.end(), target) == queue.end()) queue.push_back(target);
        }
    }
    return phased(result);
}

// Splits a mesh in two with a new gear on its own shaft. The idler starts on the line towards the
// driven gear; respaced() then sets the driven shaft's distance from the idler.
GearLayout addingIdler(const GearLayout& layout, GearLayout::Mesh mesh, int teeth, const GearSystem& system) {
    const auto it = std::find(layout.meshes.begin(), layout.meshes.end(), mesh);
    if (it == layout.meshes.end() || !validGear(layout, mesh.driver) || !validGear(layout, mesh.driven)) return layout;
    GearLayout result = layout;
    const Vec2 a = shaftOf(layout, mesh.driver), b = shaftOf(layout, mesh.driven);
    const double len = TolvaKernel::distance(a, b);
    const Vec2 dir = len <= negligible ? Vec2{1, 0} : (b - a) / len;
    const int shaft = int(result.shafts.size());
    result.shafts.push_back(
        {a + dir * centreDistance(system, layout.gears[size_t(mesh.driver)].teeth, teeth), false, {}});
    result.gears.push_back({shaft, layout.gears[size_t(mesh.driven)].layer, teeth, 0, true});
    const int idler = int(result.gears.size()) - 1;
    result.meshes[size_t(it - layout.meshes.begin())] = {mesh.driver, idler};
    result.meshes.push_back({idler, mesh.driven});
    return respaced(result, system);
}

// Gives nothing unless the gear is an idler with a driver and alone on its shaft, because the
// shaft is removed with it.
std::optional<GearLayout> removingIdler(const GearLayout& layout, int gear, const GearSystem& system) {
    if (!validGear(layout, gear) || !layout.gears[size_t(gear)].idler) return std::nullopt;
    const auto driver = layout.driver(gear);
    if (!driver) return std::nullopt;
    const int shaft = layout.gears[size_t(gear)].shaft;
    for (int g = 0; g < int(layout.gears.size()); ++g)
        if (g != gear && layout.gears[size_t(g)].shaft == shaft) return std::nullopt;

    GearLayout result = layout;
    std::vector<GearLayout::Mesh> bridged;
    // Each gear the idler drove passes to the idler's driver. The bridges are added while the old
    // numbers hold, so the renumbering below covers them too.
    for (const auto& mesh : layout.meshes)
        if (mesh.driver == gear) bridged.push_back({*driver, mesh.driven});
    std::erase_if(result.meshes, [&](const auto& mesh) { return mesh.driver == gear || mesh.driven == gear; });
    result.meshes.insert(result.meshes.end(), bridged.begin(), bridged.end());
    result.gears.erase(result.gears.begin() + gear);
    result.shafts.erase(result.shafts.begin() + shaft);
    // Erasing moves later entries down by one: with gear 2 gone, a mesh {1, 3} becomes {1, 2}.
    for (auto& g : result.gears)
        if (g.shaft > shaft) --g.shaft;
    for (auto& mesh : result.meshes) {
        if (mesh.driver > gear) --mesh.driver;
        if (mesh.driven > gear) --mesh.driven;
    }
    return respaced(result, system);
}

// Reports meshes first, then collisions, undriven gears and tooth counts. Gears without a valid
// shaft are passed over.
std::vector<std::string> problems(const GearLayout& layout, const GearSystem& system) {
    std::vector<std::string> found;
    const double m = system.module, g = gap(system.fit), d = system.axle.rodDiameter();
    const auto tip = [&](int gear) { return GearProfile::tipRadius(layout.gears[size_t(gear)].teeth, m); };
    const auto meshes = [&](int a, int b) {
        return std::any_of(layout.meshes.begin(), layout.meshes.end(), [&](const auto& mesh) {
            return (mesh.driver == a && mesh.driven == b) || (mesh.driver == b && mesh.driven == a);
        });
    };
    for (const auto& mesh : layout.meshes) {
        if (!validGear(layout, mesh.driver) || !validGear(layout, mesh.driven)) continue;
        const auto &a = layout.gears[size_t(mesh.driver)], &b = layout.gears[size_t(mesh.driven)];
        const std::string names = gearName(layout, mesh.driver) + " and " + gearName(layout, mesh.driven);
        if (a.layer != b.layer) {
            found.push_back(names + " are on different layers and cannot mesh.");
            continue;
        }
        const double actual = TolvaKernel::distance(shaftOf(layout, mesh.driver), shaftOf(layout, mesh.driven));
        const double needed = centreDistance(system, a.teeth, b.teeth);
        if (std::abs(actual - needed) > meshTolerance)
            found.push_back(names + " are " + formatLength(actual) + " mm apart; they mesh at " + formatLength(needed) +
                            " mm.");
    }
    for (int i = 0; i < int(layout.gears.size()); ++i) {
        if (!validGear(layout, i)) continue;
        const auto& gear = layout.gears[size_t(i)];
        for (int j = i + 1; j < int(layout.gears.size()); ++j) {
            if (!validGear(layout, j) || meshes(i, j)) continue;
            const auto& other = layout.gears[size_t(j)];
            if (other.layer != gear.layer) continue;
            if (other.shaft == gear.shaft)
                found.push_back(gearName(layout, i) + " and " + gearName(layout, j) +
                                " are on one shaft and one layer.");
            else if (TolvaKernel::distance(shaftOf(layout, i), shaftOf(layout, j)) < tip(i) + tip(j) + collisionMargin)
                found.push_back(gearName(layout, i) + " runs into " + gearName(layout, j) + ".");
        }
        for (int s = 0; s < int(layout.shafts.size()); ++s) {
            if (s == gear.shaft) continue;
            const auto span = layout.layerSpan(s);
            // A shaft whose highest gear lies below this gear is taken to end there and is no
            // obstacle.
            if (!span || span->second < gear.layer) continue;
            const bool hub = gear.layer < span->first;
            // Below its lowest gear a shaft counts as a hub: pin radius, gap and a 2 mm wall. A 3
            // mm rod with a gap of 0.2 gives 3.7 mm, against 1.5 mm for the bare pin.
            const double radius = hub ? d / 2 + g + 2 : d / 2;
            if (TolvaKernel::distance(layout.shafts[size_t(s)].position, shaftOf(layout, i)) <
                radius + tip(i) + collisionMargin)
                found.push_back(gearName(layout, i) + " runs into the " + (hub ? "hub" : "pin") + " of shaft " +
                                std::to_string(s + 1) + ".");
        }
    }
    // motion() follows meshes both ways, so only gears with no link to the input stay empty;
    // without an input gear that is every gear.
    const auto motions = layout.motion();
    for (int i = 0; i < int(layout.gears.size()); ++i)
        if (validGear(layout, i) && !motions[size_t(i)])
            found.push_back(gearName(layout, i) + " is not driven by anything.");
    // Solves root radius >= d / 2 + g + 2 for the tooth count, the root being m * teeth / 2 - 1.25
    // * m. With m = 1, d = 3 and g = 0.2 this gives 9.9, so 10; the limit does not drop below 4.
    const double fewest = std::max(4.0, std::ceil((1.25 * m + d / 2 + g + 2) * 2 / m));
    for (int i = 0; i < int(layout.gears.size()); ++i)
        if (validGear(layout, i) && layout.gears[size_t(i)].teeth < fewest)
            found.push_back(gearName(layout, i) + " leaves less than 2 mm round its bore; " +
                            std::to_string(system.minimumTeeth()) + " teeth or more for this pin.");
    return found;
}

} // namespace TolvaCore::GearTrain
