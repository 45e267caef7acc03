/*
 * Keeps a selection in two containers holding the same picks: a vector for the order of adding and
 * a hash set for fast lookup. Insert and erase ask the set first and touch the vector only if the
 * set changed; filter walks the vector and updates both. The set relies on the pick hash, which
 * mixes the variant's case number and then its payload, with a helper for axes.
 */
#include "app/editor/Pick.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace Quarvel {

namespace {

// Boost's combining step: order matters, so (a, b) and (b, a) hash apart.
void feed(size_t& seed, size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

size_t hashAxis(const TolvaCore::Revolve::Axis& axis) {
    using A = TolvaCore::Revolve::Axis;
    size_t seed = 0;
    feed(seed, axis.value.index());
    // An axis case without a branch here would still compile and hash by its number alone: equal
    // axes keep equal hashes, but all axes of that case collide.
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, A::Line>) {
                feed(seed, std::hash<UUID>{}(payload.line));
            } else if constexpr (std::is_same_v<T, A::World>) {
                feed(seed, std::hash<int>{}(payload.axis));
            } else if constexpr (std::is_same_v<T, A::Edge>) {
                feed(seed, std::hash<UUID>{}(payload.body));
                feed(seed, std::hash<int>{}(payload.index));
            } else if constexpr (std::is_same_v<T, A::SketchLine>) {
                feed(seed, std::hash<UUID>{}(payload.sketch));
                feed(seed, std::hash<UUID>{}(payload.line));
            }
        },
        axis.value);
    return seed;
}

} // namespace

Selection::Selection(std::initializer_list<Pick> picks) {
    // Going through insert drops repeats: {a, b, a} leaves a, b.
    for (const Pick& pick : picks) insert(pick);
}

bool Selection::insert(const Pick& pick) {
    if (!index_.insert(pick).second) return false;
    picks_.push_back(pick);
    return true;
}

bool Selection::erase(const Pick& pick) {
    if (index_.erase(pick) == 0) return false;
    // The set has just confirmed the pick, so this linear search finds it; later picks move up and
    // keep their order.
    picks_.erase(std::ranges::find(picks_, pick));
    return true;
}

bool Selection::contains(const Pick& pick) const { return index_.contains(pick); }

void Selection::filter(const std::function<bool(const Pick&)>& keep) {
    std::erase_if(picks_, [&](const Pick& pick) {
        if (keep(pick)) return false;
        // The pick refers into the vector, so it must leave the set before erase_if overwrites its
        // slot.
        index_.erase(pick);
        return true;
    });
}

// Order is ignored, so an Observable that compares announces nothing when only the order differs.
bool operator==(const Selection& a, const Selection& b) { return a.index_ == b.index_; }

} // namespace Quarvel

size_t std::hash<Quarvel::Pick>::operator()(const Quarvel::Pick& pick) const noexcept {
    using P = Quarvel::Pick;
    using TolvaCore::UUID;
    size_t seed = 0;
    // Face and edge feed the same kind of payload; the leading 0 or 1 tells face 3 from edge 3 of
    // one body.
    Quarvel::feed(seed, pick.value.index());
    const std::hash<UUID> id;
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, P::Face> || std::is_same_v<T, P::Edge>) {
                Quarvel::feed(seed, id(payload.body));
                Quarvel::feed(seed, std::hash<int>{}(payload.index));
            } else if constexpr (std::is_same_v<T, P::Region>) {
                Quarvel::feed(seed, id(payload.sketch));
                Quarvel::feed(seed, std::hash<int>{}(payload.index));
            } else if constexpr (std::is_same_v<T, P::SketchEntity>) {
                Quarvel::feed(seed, id(payload.id));
            } else if constexpr (std::is_same_v<T, P::OriginPlane>) {
                Quarvel::feed(seed, std::hash<std::string_view>{}(TolvaCore::rawValue(payload.plane)));
            } else if constexpr (std::is_same_v<T, P::Axis>) {
                Quarvel::feed(seed, Quarvel::hashAxis(payload.axis));
            } else {
                // Only curves remain for this branch.
                Quarvel::feed(seed, id(payload.sketch));
                Quarvel::feed(seed, id(payload.entity));
            }
        },
        pick.value);
    return seed;
}
