// Extrude, revolve and primitive records.
#include "core/document/Extrude.h"
#include "core/document/Primitive.h"
#include "core/document/Revolve.h"

namespace TolvaCore {

using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

Json toJSON(const Extrude& r) {
    Json j = {{"sketch", toJSON(r.sketch)},     {"profiles", toJSON(r.profiles)},   {"faces", toJSON(r.faces)},
              {"distance", toJSON(r.distance)}, {"symmetric", toJSON(r.symmetric)}, {"mode", toJSON(r.mode)}};
    putOptional(j, "target", r.target);
    return j;
}

// Profiles and faces are read with an empty list as fallback, whereas distance, symmetric and mode
// have none. Keys must match those written by toJSON above.
Extrude fromJSON(const Json& j, Extrude*) {
    Extrude r;
    r.sketch = field<UUID>(j, "sketch");
    r.profiles = fieldOr<std::vector<Vec2>>(j, "profiles", {});
    r.faces = fieldOr<std::vector<FaceRef>>(j, "faces", {});
    r.distance = field<double>(j, "distance");
    r.symmetric = field<bool>(j, "symmetric");
    r.mode = field<ResultMode>(j, "mode");
    r.target = optionalField<UUID>(j, "target");
    return r;
}

// Writes the axis under a name for its kind, with its data inside: world axis 2 becomes the case
// "world" with "_0" set to 2. These names and keys are the stored format, so renaming one here
// means renaming it in the reader too.
Json toJSON(const Revolve::Axis& axis) {
    using A = Revolve::Axis;
    return std::visit(
        [](const auto& p) -> Json {
            using T = std::decay_t<decltype(p)>;
            // The constexpr tests drop the branches that do not fit T, which is what lets each one
            // use members the other kinds lack. A new alternative needs its own branch, or the
            // lambda would end without returning a value.
            if constexpr (std::is_same_v<T, A::SketchX>) return caseObject("sketchX");
            if constexpr (std::is_same_v<T, A::SketchY>) return caseObject("sketchY");
            if constexpr (std::is_same_v<T, A::Line>) return caseObject("line", {{"_0", toJSON(p.line)}});
            if constexpr (std::is_same_v<T, A::World>) return caseObject("world", {{"_0", toJSON(p.axis)}});
            if constexpr (std::is_same_v<T, A::Edge>)
                return caseObject("edge", {{"body", toJSON(p.body)}, {"index", toJSON(p.index)}});
            if constexpr (std::is_same_v<T, A::SketchLine>)
                return caseObject("sketchLine", {{"sketch", toJSON(p.sketch)}, {"line", toJSON(p.line)}});
        },
        axis.value);
}

Revolve::Axis fromJSON(const Json& j, Revolve::Axis*) {
    using A = Revolve::Axis;
    // The names listed here must be the same ones toJSON writes for an axis.
    std::string key = caseKey(j, {"sketchX", "sketchY", "line", "world", "edge", "sketchLine"});
    const Json& p = j[key];
    return inKey(key, [&]() -> A {
        // The two sketch axes read no fields, so this is the one check this lambda makes on their
        // contents.
        expectObject(p);
        if (key == "sketchX") return A::sketchX();
        if (key == "sketchY") return A::sketchY();
        if (key == "line") return A::line(field<UUID>(p, "_0"));
        if (key == "world") return A::world(field<int>(p, "_0"));
        if (key == "edge") return A::edge(field<UUID>(p, "body"), field<int>(p, "index"));
        // Takes whatever is left of the names given to caseKey, so a name added there needs its
        // own test above this line.
        return A::sketchLine(field<UUID>(p, "sketch"), field<UUID>(p, "line"));
    });
}

// The axis is nested as its own case object through the overload above, so a change to the axis
// format alters saved revolves as well.
Json toJSON(const Revolve& r) {
    Json j = {{"sketch", toJSON(r.sketch)}, {"profiles", toJSON(r.profiles)}, {"faces", toJSON(r.faces)},
              {"axis", toJSON(r.axis)},     {"angle", toJSON(r.angle)},       {"mode", toJSON(r.mode)}};
    putOptional(j, "target", r.target);
    return j;
}

// The axis starts out as SketchX, the variant's first alternative, until the stored one replaces
// it. Both profiles and faces are kept as read; nothing here enforces that faces count only when
// profiles is empty.
Revolve fromJSON(const Json& j, Revolve*) {
    Revolve r;
    r.sketch = field<UUID>(j, "sketch");
    r.profiles = fieldOr<std::vector<Vec2>>(j, "profiles", {});
    r.faces = fieldOr<std::vector<FaceRef>>(j, "faces", {});
    r.axis = field<Revolve::Axis>(j, "axis");
    r.angle = field<double>(j, "angle");
    r.mode = field<ResultMode>(j, "mode");
    r.target = optionalField<UUID>(j, "target");
    return r;
}

// Looked up by the variant's index, so the names must follow the order of its alternatives, and a
// new kind needs a name here and in symbolName().
std::string_view Primitive::Kind::displayName() const {
    static constexpr std::string_view names[] = {"Box", "Cylinder", "Sphere", "Torus", "Coil"};
    return names[value.index()];
}

// Separate from the words used in JSON: a box is "cube" here but "box" in toJSON, so changing a
// symbol leaves the stored format alone.
std::string_view Primitive::Kind::symbolName() const {
    static constexpr std::string_view names[] = {"cube", "cylinder", "circle.circle", "torus", "spring"};
    return names[value.index()];
}

// A box stores its whole size vector under "_0"; the other kinds store named numbers. As with the
// axis, each alternative needs a branch of its own.
Json toJSON(const Primitive::Kind& kind) {
    using K = Primitive::Kind;
    return std::visit(
        [](const auto& p) -> Json {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, K::Box>) return caseObject("box", {{"_0", toJSON(p.size)}});
            if constexpr (std::is_same_v<T, K::Cylinder>)
                return caseObject("cylinder", {{"radius", toJSON(p.radius)}, {"height", toJSON(p.height)}});
            if constexpr (std::is_same_v<T, K::Sphere>) return caseObject("sphere", {{"radius", toJSON(p.radius)}});
            if constexpr (std::is_same_v<T, K::Torus>)
                return caseObject("torus", {{"major", toJSON(p.major)}, {"minor", toJSON(p.minor)}});
            if constexpr (std::is_same_v<T, K::Coil>)
                return caseObject("coil", {{"radius", toJSON(p.radius)},
                                           {"pitch", toJSON(p.pitch)},
                                           {"turns", toJSON(p.turns)},
                                           {"section", toJSON(p.section)}});
        },
        kind.value);
}

// The values fill each struct by position, and most are plain doubles. Reordering the members of a
// kind such as Coil would still compile but swap, say, pitch and turns, so keep these lists in
// step with the declarations. Coil is the untested last case, so a new kind must be tested before
// it.
Primitive::Kind fromJSON(const Json& j, Primitive::Kind*) {
    using K = Primitive::Kind;
    std::string key = caseKey(j, {"box", "cylinder", "sphere", "torus", "coil"});
    const Json& p = j[key];
    return inKey(key, [&]() -> K {
        if (key == "box") return {K::Box{field<Vec3>(p, "_0")}};
        if (key == "cylinder") return {K::Cylinder{field<double>(p, "radius"), field<double>(p, "height")}};
        if (key == "sphere") return {K::Sphere{field<double>(p, "radius")}};
        if (key == "torus") return {K::Torus{field<double>(p, "major"), field<double>(p, "minor")}};
        return {K::Coil{field<double>(p, "radius"), field<double>(p, "pitch"), field<double>(p, "turns"),
                        field<double>(p, "section")}};
    });
}

// Kind and plane are written by their own overloads; the target is optional and is added
// afterwards, as in the other records.
Json toJSON(const Primitive& r) {
    Json j = {{"kind", toJSON(r.kind)},
              {"plane", toJSON(r.plane)},
              {"position", toJSON(r.position)},
              {"mode", toJSON(r.mode)}};
    putOptional(j, "target", r.target);
    return j;
}

Primitive fromJSON(const Json& j, Primitive*) {
    Primitive r;
    r.kind = field<Primitive::Kind>(j, "kind");
    r.plane = field<PlaneRef>(j, "plane");
    r.position = field<Vec2>(j, "position");
    r.mode = field<ResultMode>(j, "mode");
    r.target = optionalField<UUID>(j, "target");
    return r;
}

} // namespace TolvaCore

size_t std::hash<TolvaCore::Revolve::Axis>::operator()(const TolvaCore::Revolve::Axis& axis) const noexcept {
    using A = TolvaCore::Revolve::Axis;
    // Starting from the kind's index separates SketchX (0) from SketchY (1), which have no data to
    // mix in, and also a Line from a SketchLine holding the same line.
    size_t seed = axis.value.index();
    std::visit(
        [&](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            std::hash<TolvaCore::UUID> h;
            if constexpr (std::is_same_v<T, A::Line>) TolvaCore::hashCombine(seed, h(p.line));
            if constexpr (std::is_same_v<T, A::World>) TolvaCore::hashCombine(seed, std::hash<int>{}(p.axis));
            // Every member that equality compares is mixed in, in a fixed order. Equal axes
            // therefore hash alike, which hashed containers require; a member added to a kind
            // belongs here too if it is to help tell axes apart.
            if constexpr (std::is_same_v<T, A::Edge>) {
                TolvaCore::hashCombine(seed, h(p.body));
                TolvaCore::hashCombine(seed, std::hash<int>{}(p.index));
            }
            if constexpr (std::is_same_v<T, A::SketchLine>) {
                TolvaCore::hashCombine(seed, h(p.sketch));
                TolvaCore::hashCombine(seed, h(p.line));
            }
        },
        axis.value);
    return seed;
}
