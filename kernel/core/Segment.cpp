/*
 * Answers where a segment starts and ends, reverses it and hashes it, according to the kind it
 * holds. The switches go by the position of each kind in the variant, with the ellipse as the
 * default of `start`, so reordering or adding kinds means revisiting each switch.
 */
#include "kernel/core/Segment.h"

#include "kernel/core/Basics.h"

namespace TolvaKernel {

Vec2 Segment::start() const {
    switch (value.index()) {
    case 0: return get<Line>().a;
    case 1: return get<Arc>().from;
    // The point at angle 0, where sampling a circle begins as well.
    case 2: return get<Circle>().center + Vec2{get<Circle>().radius, 0};
    case 3: return get<Bezier>().p0;
    default: return get<Ellipse>().center + get<Ellipse>().major;
    }
}

Vec2 Segment::end() const {
    switch (value.index()) {
    case 0: return get<Line>().b;
    case 1: return get<Arc>().to;
    case 3: return get<Bezier>().p3;
    // Circles and ellipses end where they start.
    default: return start();
    }
}

Segment Segment::reversed() const {
    switch (value.index()) {
    case 0: return line(get<Line>().b, get<Line>().a);
    case 1: {
        const Arc& a = get<Arc>();
        // The turning sense flips along with the ends. A counter-clockwise quarter from (1, 0) to
        // (0, 1) would otherwise come back as the other three quarters.
        return arc(a.center, a.to, a.from, !a.ccw);
    }
    case 3: {
        const Bezier& b = get<Bezier>();
        return bezier(b.p3, b.p2, b.p1, b.p0);
    }
    default: return *this;
    }
}

} // namespace TolvaKernel

std::size_t std::hash<TolvaKernel::Segment>::operator()(const TolvaKernel::Segment& s) const noexcept {
    using namespace TolvaKernel;
    // Seeding with the kind sets apart kinds that hold equal numbers.
    std::size_t seed = s.value.index();
    const auto mix = [&seed](std::initializer_list<double> values) {
        for (double d : values) hashCombine(seed, hashDouble(d));
    };
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Segment::Line>)
                mix({v.a.x, v.a.y, v.b.x, v.b.y});
            else if constexpr (std::is_same_v<T, Segment::Arc>) {
                mix({v.center.x, v.center.y, v.from.x, v.from.y, v.to.x, v.to.y});
                hashCombine(seed, v.ccw);
            } else if constexpr (std::is_same_v<T, Segment::Circle>)
                mix({v.center.x, v.center.y, v.radius});
            else if constexpr (std::is_same_v<T, Segment::Bezier>)
                mix({v.p0.x, v.p0.y, v.p1.x, v.p1.y, v.p2.x, v.p2.y, v.p3.x, v.p3.y});
            else
                mix({v.center.x, v.center.y, v.major.x, v.major.y, v.minor});
        },
        s.value);
    return seed;
}
