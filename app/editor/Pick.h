#pragma once
// One selectable thing of a project window, and the selection: a set of them.
#include <functional>
#include <initializer_list>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/document/Revolve.h"
#include "core/foundation/UUID.h"
#include "core/model/PlaneRef.h"

namespace Quarvel {

using TolvaCore::UUID;

struct Pick {
    /// A face of a body of the result.
    struct Face {
        UUID body;
        int index = 0;
        friend bool operator==(const Face&, const Face&) = default;
    };
    struct Edge {
        UUID body;
        int index = 0;
        friend bool operator==(const Edge&, const Edge&) = default;
    };
    /// An entity of the sketch being edited.
    struct SketchEntity {
        UUID id;
        friend bool operator==(const SketchEntity&, const SketchEntity&) = default;
    };
    /// A closed region of a sketch, by its index in the result's regions of that sketch.
    struct Region {
        UUID sketch;
        int index = 0;
        friend bool operator==(const Region&, const Region&) = default;
    };
    struct OriginPlane {
        TolvaCore::StandardPlane plane = TolvaCore::StandardPlane::xy;
        friend bool operator==(const OriginPlane&, const OriginPlane&) = default;
    };
    struct Axis {
        TolvaCore::Revolve::Axis axis;
        friend bool operator==(const Axis&, const Axis&) = default;
    };
    /// One entity of a sketch, picked as a curve for a command.
    struct Curve {
        UUID sketch;
        UUID entity;
        friend bool operator==(const Curve&, const Curve&) = default;
    };

    std::variant<Face, Edge, SketchEntity, Region, OriginPlane, Axis, Curve> value;

    static Pick face(const UUID& body, int index) { return {Face{body, index}}; }
    static Pick edge(const UUID& body, int index) { return {Edge{body, index}}; }
    static Pick sketchEntity(const UUID& id) { return {SketchEntity{id}}; }
    static Pick region(const UUID& sketch, int index) { return {Region{sketch, index}}; }
    static Pick originPlane(TolvaCore::StandardPlane plane) { return {OriginPlane{plane}}; }
    static Pick axis(TolvaCore::Revolve::Axis axis) { return {Axis{std::move(axis)}}; }
    static Pick curve(const UUID& sketch, const UUID& entity) { return {Curve{sketch, entity}}; }

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }

    friend bool operator==(const Pick&, const Pick&) = default;
};

} // namespace Quarvel

/// Feeds the case number (face 0 up to curve 6), then the payload in order.
template <>
struct std::hash<Quarvel::Pick> {
    size_t operator()(const Quarvel::Pick& pick) const noexcept;
};

namespace Quarvel {

/// A set of picks that keeps the order they were added in, so that "the first face" is the same
/// on every walk. Two selections are equal when they hold the same picks, in any order. Finding a
/// pick takes the same time however many there are, so that a drawing of many thousand curves
/// is selected as it is placed.
class Selection {
public:
    Selection() = default;
    Selection(std::initializer_list<Pick> picks);

    /// False when the pick was already there.
    bool insert(const Pick& pick);
    /// False when the pick was not there.
    bool erase(const Pick& pick);
    bool contains(const Pick& pick) const;
    /// Keeps the picks for which `keep` holds, in their order.
    void filter(const std::function<bool(const Pick&)>& keep);

    bool empty() const { return picks_.empty(); }
    size_t size() const { return picks_.size(); }
    auto begin() const { return picks_.begin(); }
    auto end() const { return picks_.end(); }

    friend bool operator==(const Selection& a, const Selection& b);

private:
    std::vector<Pick> picks_;
    std::unordered_set<Pick> index_;
};

} // namespace Quarvel
