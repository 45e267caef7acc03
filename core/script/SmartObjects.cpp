// The copies of a smart object: values per copy, the object's body from its script, and the
// placed copies united. Copies with equal values share one run of the script.
#include "core/script/SmartObjects.h"

#include "core/formula/Formula.h"
#include "core/regen/Regenerator.h"
#include "core/script/ScriptParameters.h"
#include "core/script/ScriptRunner.h"
#include "kernel/core/Kernel.h"
#include "kernel/modelling/Booleans.h"

#include <cmath>
#include <numbers>
#include <string>

namespace TolvaCore::SmartObjects {

using TolvaKernel::ShapeRef;
using TolvaKernel::Vec3;

namespace {

// Copy values agree when equal to this many decimals, and then share one body.
constexpr double valueQuantum = 1e6;

// Smart-object bodies being built on this thread, outermost first; a script that places smart
// objects nests one deeper.
thread_local int nesting = 0;

// Holds one nesting level while a body is being built. The destructor also runs when an exception
// unwinds, and a throwing constructor has not counted yet, so the counter stays balanced. A copy
// would count down twice, hence the deleted copies.
struct Nesting {
    explicit Nesting(const SmartObject& object) {
        // Checked before counting up: depths 0 to 7 pass, which makes eight levels, and the ninth
        // throws. The 8 in the message is plain text, not taken from nestingLimit.
        if (nesting >= nestingLimit) throw Failure(object.name + " places smart objects more than 8 deep; 8 at most.");
        ++nesting;
    }
    ~Nesting() { --nesting; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
};

Values rounded(Values values) {
    for (auto& [name, value] : values) value = std::round(value * valueQuantum) / valueQuantum;
    return values;
}

// Carries the object's axes to the spot: x along the spot's x direction made perpendicular to the
// normal and turned about it counter-clockwise by `turn` degrees, z along the normal.
std::vector<double> frame(const Spot& spot, double turn) {
    const Vec3 z = normalize(spot.normal);
    // Subtracting the part along z leaves the perpendicular part: z (0,0,1) and xDir (1,0,1) give
    // (1,0,0). An xDir parallel to the normal would leave no direction to normalize.
    Vec3 x = normalize(spot.xDir - z * dot(spot.xDir, z));
    if (turn != 0) {
        const double angle = turn * std::numbers::pi / 180;
        x = x * std::cos(angle) + cross(z, x) * std::sin(angle);
    }
    const Vec3 y = cross(z, x);
    const Vec3& p = spot.point;
    // Three rows of four: each row gives one world coordinate, its columns being the x, y and z
    // axes and then the spot's point. The object's origin therefore lands on the point.
    return {x.x, y.x, z.x, p.x, x.y, y.y, z.y, p.y, x.z, y.z, z.z, p.z};
}

} // namespace

// Each formula is parsed once, ahead of the spots, so an unreadable one fails even when there are
// none. Entry k of the result belongs to spots[k].
std::vector<Values> values(const PlaceCopies& record, const std::vector<Spot>& spots) {
    std::vector<Formula> formulas;
    for (const PlaceCopies::Binding& binding : record.bindings) {
        try {
            formulas.push_back(Formula::parse(binding.formula, {"x", "y", "z", "d", "i", "n"}));
        } catch (const Formula::Failure&) {
            throw Failure("The formula for " + binding.value + " does not read: " + binding.formula);
        }
    }
    std::vector<Values> out;
    if (spots.empty()) return out;
    Vec3 centre;
    for (const Spot& s : spots) centre = centre + s.point;
    centre = centre / double(spots.size());
    const double n = double(spots.size());
    for (size_t k = 0; k < spots.size(); ++k) {
        const Vec3& p = spots[k].point;
        // The order must match the names given to Formula::parse. For spots at x = 0, 10 and 20
        // the mean is 10, so the last copy sees d = 10, i = 2 and n = 3.
        const double variables[] = {p.x, p.y, p.z, distance(p, centre), double(k), n};
        Values copy = record.values;
        for (size_t b = 0; b < formulas.size(); ++b) {
            const double value = formulas[b].evaluate(variables);
            if (!std::isfinite(value))
                throw Failure("The formula for " + record.bindings[b].value + " gives no finite number for copy " +
                              std::to_string(k + 1) + ".");
            // Overwrites the step's value of the same name. Formulas see just the six spot
            // variables, never another binding's result; if two bindings name one value, the later
            // wins.
            copy[record.bindings[b].value] = value;
        }
        out.push_back(std::move(copy));
    }
    return out;
}

ShapeRef body(const SmartObject& object, const Values& values) {
    // Held through both the script run and the regeneration below, so smart objects placed by this
    // script count as one level deeper.
    const Nesting nested(object);
    Project project;
    try {
        project = ScriptRunner::run(ScriptParameters::apply(values, object.source));
    } catch (const ScriptError& error) {
        throw Failure(object.name + ", line " + std::to_string(error.line) + ": " + error.message);
    }
    Regenerator::State state;
    const auto steps = project.activeFeatures();
    for (const Feature& step : steps) Regenerator::apply(step, project, state);
    // Statuses are read after all steps have been applied; the failure reported is the first in
    // step order.
    for (const Feature& step : steps) {
        auto status = state.status.find(step.id);
        if (status != state.status.end() && status->second.is<FeatureStatus::Failed>())
            throw Failure(object.name + ": " + step.name + " – " + status->second.message().value_or(""));
    }
    ShapeRef united;
    for (const UUID& id : state.order) {
        ShapeRef shape = state.shape(id);
        if (!shape) continue;
        united = united ? TolvaKernel::Kernel::boolean(*united, *shape, TolvaKernel::BooleanOp::fuse) : shape;
    }
    if (!united) throw Failure(object.name + " makes no body.");
    return united;
}

ShapeRef copies(const PlaceCopies& record, const SmartObject& object, const std::vector<Spot>& spots,
                const BodyBuilder& build) {
    if (spots.empty()) throw Failure("There is nowhere to place the copies (spacing too wide, or no faces).");
    if (spots.size() > size_t(copyLimit))
        throw Failure("That would be " + std::to_string(spots.size()) +
                      " copies; 2000 at most. Make the spacing wider.");
    if (!std::isfinite(record.turn)) throw Failure("The turn of the copies is not a finite number.");
    const std::vector<Values> perCopy = values(record, spots);
    std::map<Values, ShapeRef> bodies;
    std::vector<ShapeRef> placed;
    for (size_t k = 0; k < spots.size(); ++k) {
        // The body is built from the rounded values, so it does not depend on which copy comes
        // first: 5.0000001 and 5.0000002 both become 5 and cause one build.
        Values key = rounded(perCopy[k]);
        auto found = bodies.find(key);
        if (found == bodies.end()) {
            ShapeRef made = build(object, key);
            found = bodies.emplace(std::move(key), std::move(made)).first;
        }
        placed.push_back(TolvaKernel::Kernel::transform(*found->second, frame(spots[k], record.turn)));
    }
    // The list is not empty here, because a step without spots was refused at the top.
    return TolvaKernel::Kernel::fuseAll(placed);
}

} // namespace TolvaCore::SmartObjects
