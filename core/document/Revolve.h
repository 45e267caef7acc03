#pragma once
// Record of the revolve step, and the axis shared with circular body patterns.
#include <optional>
#include <variant>
#include <vector>

#include "core/model/References.h"
#include "core/model/ResultMode.h"

namespace TolvaCore {

struct Revolve {
    /// The axis of a revolve or a circular pattern: the own sketch's x or y axis, one of its lines,
    /// a world axis (0 X, 1 Y, 2 Z), a straight body edge, or a line of another sketch.
    struct Axis {
        struct SketchX {
            friend bool operator==(const SketchX&, const SketchX&) = default;
        };
        struct SketchY {
            friend bool operator==(const SketchY&, const SketchY&) = default;
        };
        struct Line {
            UUID line;
            friend bool operator==(const Line&, const Line&) = default;
        };
        struct World {
            int axis;
            friend bool operator==(const World&, const World&) = default;
        };
        struct Edge {
            UUID body;
            int index;
            friend bool operator==(const Edge&, const Edge&) = default;
        };
        struct SketchLine {
            UUID sketch;
            UUID line;
            friend bool operator==(const SketchLine&, const SketchLine&) = default;
        };

        std::variant<SketchX, SketchY, Line, World, Edge, SketchLine> value;

        static Axis sketchX() { return {SketchX{}}; }
        static Axis sketchY() { return {SketchY{}}; }
        static Axis line(UUID line) { return {Line{line}}; }
        static Axis world(int axis) { return {World{axis}}; }
        static Axis edge(UUID body, int index) { return {Edge{body, index}}; }
        static Axis sketchLine(UUID sketch, UUID line) { return {SketchLine{sketch, line}}; }

        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        template <class T>
        const T& get() const {
            return std::get<T>(value);
        }

        friend bool operator==(const Axis&, const Axis&) = default;
    };

    UUID sketch;
    std::vector<TolvaKernel::Vec2> profiles;
    /// Flat faces turned instead; used only when `profiles` is empty.
    std::vector<FaceRef> faces;
    Axis axis;
    /// Degrees swept.
    double angle = 0;
    ResultMode mode = ResultMode::newBody;
    std::optional<UUID> target;
    friend bool operator==(const Revolve&, const Revolve&) = default;
};

Json toJSON(const Revolve::Axis& axis);
Revolve::Axis fromJSON(const Json& json, Revolve::Axis*);
Json toJSON(const Revolve& record);
Revolve fromJSON(const Json& json, Revolve*);

} // namespace TolvaCore

template <>
struct std::hash<TolvaCore::Revolve::Axis> {
    size_t operator()(const TolvaCore::Revolve::Axis& axis) const noexcept;
};
