/*
 * Answers questions about a modelling step held as one variant of records: its name, its symbol,
 * whether it creates a body or uses a fit, and its JSON form. One order ties everything together:
 * the Case values, the variant's alternatives, keys and symbols must all line up, because an index
 * from one is used in the others. Writing goes from the variant index to a key, and reading goes
 * from the key back to the index and then to the record type. A new kind of step needs an entry at
 * the same position in each, and perhaps a branch in the switches below.
 */
#include "core/document/FeatureOperation.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <utility>

namespace TolvaCore {

namespace {

using Case = FeatureOperation::Case;
using Value = decltype(FeatureOperation::value);
// Taken from the variant, so the tables grow with it. An array with too many entries does not
// compile, but one with too few is silently filled up with empty strings.
constexpr size_t caseCount = std::variant_size_v<Value>;

// These words are the keys in stored JSON as well as the source of some display names. Renaming
// one would make documents written with the old word unreadable.
constexpr std::array<std::string_view, caseCount> keys{
    "sketch",      "extrude", "revolve",  "primitive", "fillet",     "chamfer",    "move",        "pattern",
    "scale",       "combine", "split",    "hole",      "pipe",       "sweep",      "loft",        "rib",
    "emboss",      "shell",   "mirror",   "thread",    "meshImport", "stepImport", "texture",     "waves",
    "placeCopies", "data",    "brimEars", "function",  "map",        "flowLines",  "offsetFaces", "gearSystem"};

// In the same order as keys. The primitive's entry is not read, since symbolName asks the
// primitive's own kind first.
constexpr std::array<std::string_view, caseCount> symbols{"pencil.and.outline",
                                                          "square.stack.3d.up",
                                                          "arrow.trianglehead.2.clockwise.rotate.90",
                                                          "",
                                                          "square.dashed.inset.filled",
                                                          "skew",
                                                          "move.3d",
                                                          "square.grid.3x3",
                                                          "arrow.up.left.and.arrow.down.right",
                                                          "square.on.square.intersection.dashed",
                                                          "square.split.diagonal",
                                                          "circle.circle",
                                                          "point.topleft.down.to.point.bottomright.curvepath",
                                                          "scribble.variable",
                                                          "cone",
                                                          "rectangle.portrait",
                                                          "textformat",
                                                          "cube.transparent",
                                                          "arrow.left.and.right.righttriangle.left.righttriangle.right",
                                                          "screw",
                                                          "square.and.arrow.down",
                                                          "shippingbox",
                                                          "circle.grid.cross",
                                                          "water.waves",
                                                          "square.on.square.dashed",
                                                          "chart.bar.xaxis",
                                                          "circle.bottomrighthalf.pattern.checkered",
                                                          "function",
                                                          "map",
                                                          "lamp.table",
                                                          "arrow.up.and.down.square",
                                                          "gearshape.2"};

// Records whose `mode` is the step's result mode (a combine's `operation` is not one).
template <class T>
concept HasResultMode = requires {
    requires std::same_as<decltype(T::mode), ResultMode>;
};

// Reads the record of case I from the case object's "_0".
template <size_t... I>
FeatureOperation decodeCase(size_t index, const Json& payload, std::index_sequence<I...>) {
    using Reader = FeatureOperation (*)(const Json&);
    // Bridges a run-time index to a compile-time type: the pack expands to one reader per
    // alternative, each building the variant with its own I. Index 9, for instance, selects the
    // reader for the "combine" record. The index must be below caseCount.
    static constexpr Reader readers[] = {[](const Json& p) {
        return FeatureOperation(Value(std::in_place_index<I>, field<std::variant_alternative_t<I, Value>>(p, "_0")));
    }...};
    return readers[index](payload);
}

} // namespace

std::string_view FeatureOperation::key(Case c) { return keys[size_t(c)]; }

std::string FeatureOperation::displayName() const {
    // Some names depend on the record's settings and some are stored in the record itself. A key
    // of several words needs its own case here, as the rule at the end would turn "brimEars" into
    // "BrimEars".
    switch (kind()) {
    case Case::primitive: return std::string(get<Primitive>().kind.displayName());
    case Case::move: return get<Move>().copy ? "Copy" : "Move";
    case Case::pattern:
        return get<BodyPattern>().kind == BodyPattern::Kind::circular ? "Circular Pattern" : "Rectangular Pattern";
    case Case::combine:
        // Join, like every other value not listed, is plain "Combine".
        switch (get<Combine>().operation) {
        case ResultMode::cut: return "Combine Cut";
        case ResultMode::intersect: return "Combine Intersect";
        default: return "Combine";
        }
    case Case::emboss: {
        const Emboss& e = get<Emboss>();
        // Inlay is tested first, so an inlay with deboss set is still named "Inlay".
        return e.isInlay() ? "Inlay" : e.deboss ? "Deboss" : "Emboss";
    }
    case Case::thread: return get<ScrewThread>().size.name() + " Thread";
    case Case::meshImport: return get<MeshImport>().name;
    case Case::stepImport: return get<StepImport>().name;
    case Case::texture: return std::string(title(get<SurfaceTexture>().pattern));
    case Case::waves: return "Surface Waves";
    case Case::placeCopies: return "Place Copies";
    case Case::data: return get<DataBody>().name;
    case Case::brimEars: return "Brim Ears";
    case Case::function: return get<FunctionBody>().name;
    case Case::map: return get<MapImport>().name;
    case Case::flowLines: return get<FlowLines>().name;
    case Case::offsetFaces: return "Offset Face";
    case Case::gearSystem: return get<GearSystem>().name;
    default: break;
    }
    // The remaining cases are named after their key with a capital: "Sketch", "Extrude", ...
    std::string name(key(kind()));
    // Plain ASCII arithmetic that holds only for a first letter from a to z: 's' is 115, and 115 -
    // 97 + 65 = 83, which is 'S'.
    name[0] = char(name[0] - 'a' + 'A');
    return name;
}

std::string_view FeatureOperation::symbolName() const {
    if (is<Primitive>()) return get<Primitive>().kind.symbolName();
    return symbols[value.index()];
}

std::optional<ResultMode> FeatureOperation::resultMode() const {
    return std::visit(
        [](const auto& record) -> std::optional<ResultMode> {
            using T = std::decay_t<decltype(record)>;
            // The choice is made at compile time because records without a mode member could not
            // compile the first branch. A member named mode of another type does not count either,
            // so a new record joins in simply by having a ResultMode called mode.
            if constexpr (HasResultMode<T>)
                return record.mode;
            else
                return std::nullopt;
        },
        value);
}

bool FeatureOperation::createsBody() const {
    // The condition tests whether the step has a result mode at all, not which one. If it has,
    // that mode alone decides: an extrude set to join returns false here and never reaches the
    // switch, so a case below matters only for records without a mode.
    if (auto mode = resultMode()) return *mode == ResultMode::newBody;
    switch (kind()) {
    case Case::move: return get<Move>().copy;
    // Joined copies become part of the body they came from; only separate copies count as new
    // bodies. Mirror follows the same rule.
    case Case::pattern: return !get<BodyPattern>().join;
    case Case::split: return true;
    case Case::emboss: return get<Emboss>().isInlay();
    case Case::mirror: return !get<Mirror>().join;
    case Case::meshImport: return true;
    case Case::stepImport: return true;
    default: return false;
    }
}

bool FeatureOperation::usesFit() const {
    switch (kind()) {
    // Asks whether a fit is set, not how loose it is, so a hole with Fit::exact counts as well.
    case Case::hole: return get<Hole>().fit.has_value();
    case Case::thread: return get<ScrewThread>().fit.has_value();
    case Case::split: {
        const Split& s = get<Split>();
        // Any one of three is enough: a fit on the split, a fit on its twist, or a connector,
        // which counts by itself. The twist is checked for presence before its fit is read.
        return s.fit || (s.twist && s.twist->fit) || s.connector;
    }
    default: return false;
    }
}

Json toJSON(const FeatureOperation& operation) {
    // The visit picks the toJSON overload of the record's own type. The record then goes under
    // "_0" inside the case's key, so a combine step has the form {"combine": {"_0": {...}}}.
    Json record = std::visit([](const auto& r) { return toJSON(r); }, operation.value);
    return caseObject(keys[operation.value.index()], {{"_0", std::move(record)}});
}

FeatureOperation fromJSON(const Json& json, FeatureOperation*) {
    std::string key = caseKey(json, keys);
    // The position in keys is the variant index: "move" gives 6. A word outside the list would
    // give caseCount, one past the last reader, so this relies on caseKey returning one of the
    // keys it was handed.
    size_t index = size_t(std::find(keys.begin(), keys.end(), key) - keys.begin());
    return inKey(key, [&] { return decodeCase(index, json[key], std::make_index_sequence<caseCount>{}); });
}

} // namespace TolvaCore
