/*
 * Builds units, points, placements, curves and surfaces from parsed STEP entities, following
 * references by number and reading arguments by position. Placements, curves and surfaces are
 * cached by id, and curves and surfaces are also guarded against references that lead back to
 * themselves. Optional values fall back to defaults, while missing or inconsistent essentials end
 * in damaged() and unknown kinds in unsupported(); the code relies on neither returning.
 * Coordinates and radii stay in the file's unit, but a cone's angle is scaled as it is read and
 * then cached, so readUnits must run before surfaces are read.
 */
#include "kernel/step/StepModel.h"

#include "kernel/step/StepEntityInternal.h"

#include <cmath>
#include <charconv>
#include <string_view>

namespace TolvaKernel {

using namespace StepEntities;

namespace {

// Conversion-based units nest at most this deep.
constexpr int maxUnitDepth = 7;
// Entities read inside one another (curves, surfaces, oriented edges) nest at most this deep.
constexpr int maxReferenceDepth = 64;
// Degrees above this are refused.
constexpr double maxDegree = 25;
// A reference direction this close to the axis counts as none.
constexpr double parallelCosine = 0.999999999999;

enum class KnotRule { uniform, clamped };

// Nothing for an absent or unlisted prefix; unitFactor then takes 1.
std::optional<double> prefixFactor(const StepValue* prefix) {
    if (!prefix || !prefix->is<StepValue::Enumeration>()) return std::nullopt;
    static const std::pair<std::string_view, double> table[] = {{"MILLI", 1e-3}, {"CENTI", 1e-2}, {"DECI", 1e-1},
                                                                {"KILO", 1e3},   {"MICRO", 1e-6}, {"NANO", 1e-9}};
    for (const auto& [name, factor] : table)
        if (prefix->get<StepValue::Enumeration>().text == name) return factor;
    return std::nullopt;
}

// Both rules give n + p + 1 knots and expect p < n. For n = 4 and p = 2, uniform gives -2, -1, 0,
// 1, 2, 3, 4 with the domain 0 to 2, and clamped gives 0, 0, 0, 0.5, 1, 1, 1.
std::vector<double> defaultKnots(KnotRule rule, int n, int p) {
    std::vector<double> k;
    if (rule == KnotRule::uniform) {
        for (int i = 0; i <= n + p; ++i) k.push_back(double(i - p));
        return k;
    }
    k.assign(std::size_t(p) + 1, 0.0);
    for (int i = 1; i <= n - p - 1; ++i) k.push_back(double(i) / double(n - p));
    k.insert(k.end(), std::size_t(p) + 1, 1.0);
    return k;
}

// Explicit knots checked and expanded, or nothing when they do not fit n points of degree p.
std::optional<std::vector<double>> explicitKnots(const std::vector<int>& multiplicities,
                                                 const std::vector<double>& knots, int n, int p) {
    if (knots.size() != multiplicities.size()) return std::nullopt;
    long sum = 0;
    for (int m : multiplicities) {
        if (m < 0) return std::nullopt;
        sum += m;
    }
    // Four points of degree 2 need 7 knots, so multiplicities {3, 1, 3} fit and {3, 3} do not.
    if (sum != long(n) + p + 1) return std::nullopt;
    // knotSpan bisects the knots and needs them in ascending order; equal neighbours are allowed.
    for (std::size_t i = 1; i < knots.size(); ++i)
        if (knots[i] < knots[i - 1]) return std::nullopt;
    return expandKnots(knots, multiplicities);
}

// Where the knots of one direction come from. Multiplicities that are present, even as an empty
// list, mean explicit knots, and the rule is then ignored; an empty list is therefore refused, not
// replaced by defaults.
struct KnotSource {
    std::optional<std::vector<int>> multiplicities;
    std::vector<double> knots;
    KnotRule rule = KnotRule::clamped;
};

// The expanded knots of n points of degree p, or nothing when explicit knots do not fit.
std::optional<std::vector<double>> knotsFor(const KnotSource& source, int n, int p) {
    if (source.multiplicities) return explicitKnots(*source.multiplicities, source.knots, n, p);
    return defaultKnots(source.rule, n, p);
}

int bsplineDegree(const StepValue* value) {
    // A missing or non-numeric degree counts as 1.
    const double d = value && value->number() ? *value->number() : 1.0;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(d >= 0 && d <= maxDegree)) {
        // Written as a decimal Double: 26.0, 2.5, nan.
        char text[64];
        const auto end = std::to_chars(text, text + sizeof text, d).ptr;
        std::string written(text, end);
        // The shortest form of 26 has no decimal point, so one is added. The letters e and n mark
        // exponents, nan and inf, which stay as they are.
        if (written.find_first_of(".en") == std::string::npos) written += ".0";
        damaged("B-spline degree " + written);
    }
    return int(d);
}

} // namespace

// Marks an entity as being read for as long as the guard lives. Meeting its id again in that time
// means a cycle. Curves and surfaces share the set, so the depth limit counts a chain that passes
// through both.
StepModel::Resolving::Resolving(StepModel& model, std::int64_t id, const char* kind) : model_(model), id_(id) {
    if (!model.resolving_.insert(id).second) damaged(std::string(kind) + std::to_string(id) + " refers to itself");
    if (model.resolving_.size() > std::size_t(maxReferenceDepth)) {
        // A constructor left by an exception runs no destructor, so the id has to be taken out by
        // hand. In the cycle case above it must stay, since it belongs to the outer guard.
        model.resolving_.erase(id);
        damaged("references nested too deep at #", id);
    }
}

// Also runs when a read is abandoned by an exception, so the id does not stay marked.
StepModel::Resolving::~Resolving() { model_.resolving_.erase(id_); }

void StepModel::readUnits() {
    for (const auto& [id, entity] : e) {
        const auto* context = entity.args("GLOBAL_UNIT_ASSIGNED_CONTEXT");
        if (!context) continue;
        // The first unit context found decides, even an empty one, which leaves the scales as they
        // were.
        if (context->empty()) return;
        for (const std::int64_t unit : (*context)[0].refs()) {
            const StepEntity* u = find(e, unit);
            if (!u) continue;
            // If a context lists several length units, the last one wins; the same holds for
            // angles.
            if (u->has("LENGTH_UNIT")) lengthScale = unitFactor(unit, true, 0);
            if (u->has("PLANE_ANGLE_UNIT")) angleScale = unitFactor(unit, false, 0);
        }
        return;
    }
}

// The factor from a unit to millimetres or radians. A conversion-based unit multiplies its own
// measure by the factor of the unit it refers to: an inch given as 25.4 of a millimetre yields
// 25.4 × 1.
double StepModel::unitFactor(std::int64_t id, bool length, int depth) const {
    const StepEntity* unit = find(e, id);
    // The depth limit also ends a chain of units that refers to itself, since these reads have no
    // cycle guard.
    if (depth > maxUnitDepth || !unit) return 1;
    double factor = 1;
    if (const auto* si = unit->args("SI_UNIT")) {
        // SI lengths are based on the metre, hence the 1000: MILLI gives 1e-3 × 1000 = 1, and no
        // prefix gives 1000.
        factor = prefixFactor(at(*si, 0)).value_or(1.0) * (length ? 1000.0 : 1.0);
    } else if (const auto* converted = unit->args("CONVERSION_BASED_UNIT"); converted && converted->size() >= 2) {
        const auto measureId = optionalRef(*converted, 1);
        const StepEntity* measure = measureId ? find(e, *measureId) : nullptr;
        // The measure is read by position, which needs an entity of a single part; otherwise the
        // factor stays 1.
        if (measure && measure->parts.size() == 1) {
            const auto& a = args(*measure);
            factor = number(a, 0).value_or(1.0);
            if (const auto inner = optionalRef(a, 1)) factor *= unitFactor(*inner, length, depth + 1);
        }
    }
    // A factor that cannot scale anything counts as unrecognised.
    return std::isfinite(factor) && factor > 0 ? factor : 1.0;
}

Vec3 StepModel::point(std::int64_t id) const {
    const StepEntity* p = find(e, id);
    if (!p || !isType(*p, "CARTESIAN_POINT") || args(*p).size() < 2 || !args(*p)[1].is<StepValue::List>())
        damaged("point #", id);
    const std::vector<double> c = args(*p)[1].doubles();
    // Missing coordinates are 0, so a point with two coordinates lies in the plane z = 0.
    return {c.size() > 0 ? c[0] : 0, c.size() > 1 ? c[1] : 0, c.size() > 2 ? c[2] : 0};
}

// A unit vector, or nothing when there is no reference or the vector has no length. The caller
// then chooses between a default and an error; a reference that leads to no usable entity is an
// error here.
std::optional<Vec3> StepModel::direction(std::optional<std::int64_t> id) const {
    if (!id) return std::nullopt;
    const StepEntity* d = find(e, *id);
    if (!d || args(*d).size() < 2 || !args(*d)[1].is<StepValue::List>()) damaged("direction #", *id);
    const std::vector<double> c = args(*d)[1].doubles();
    const Vec3 v{c.size() > 0 ? c[0] : 0, c.size() > 1 ? c[1] : 0, c.size() > 2 ? c[2] : 0};
    const double s = dot(v, v);
    // This form also turns away a NaN length, so the division below gets a positive root.
    if (!(s > 0)) return std::nullopt;
    return v / std::sqrt(s);
}

// Needs no cycle guard, because a placement leads just to a point and directions, which refer to
// nothing further.
const Frame3& StepModel::frame(std::int64_t id) {
    if (const auto it = frames_.find(id); it != frames_.end()) return it->second;
    const StepEntity* f = find(e, id);
    if (!f) damaged("placement #", id);
    const auto& a = args(*f);
    const Vec3 origin = point(requiredRef(a, 1));
    // The arguments are name, origin, axis and reference direction; without an axis the placement
    // stands along z.
    const Vec3 z = (a.size() >= 3 ? direction(optionalRef(a, 2)) : std::nullopt).value_or(Vec3{0, 0, 1});
    std::optional<Vec3> x = a.size() >= 4 ? direction(optionalRef(a, 3)) : std::nullopt;
    // The cosine limit is an angle of about 1.4e-6 radians. It applies before the much tighter
    // length test in Frame3::make.
    if (!x || std::fabs(dot(*x, z)) > parallelCosine) x = Frame3::defaultX(z);
    return frames_.emplace(id, Frame3::make(origin, z, *x)).first->second;
}

// The cache is asked before the guard is set, so a finished curve can be used again by many
// others. A result is stored after its read succeeds, and a failed one leaves no entry.
const Curve3& StepModel::curve(std::int64_t id) {
    if (const auto it = curves_.find(id); it != curves_.end()) return it->second;
    const StepEntity* c = find(e, id);
    if (!c) damaged("curve #", id);
    Resolving guard(*this, id, "curve #");
    Curve3 result = readCurve(id, *c);
    return curves_.emplace(id, std::move(result)).first->second;
}

Curve3 StepModel::readCurve(std::int64_t id, const StepEntity& c) {
    // An entity without a single type consists of several parts, and a B-spline is the one curve
    // read in that form.
    const std::string* t = type(c);
    if (!t || startsWith(*t, "B_SPLINE_CURVE") || *t == "BEZIER_CURVE" || *t == "UNIFORM_CURVE" ||
        *t == "QUASI_UNIFORM_CURVE")
        return {Curve3::BSpline{bsplineCurve(c)}};
    const auto& a = args(c);
    if (*t == "LINE") {
        const Vec3 o = point(requiredRef(a, 1));
        const auto vectorId = a.size() >= 3 ? optionalRef(a, 2) : std::nullopt;
        const StepEntity* vector = vectorId ? find(e, *vectorId) : nullptr;
        if (!vector) damaged("line #", id);
        const auto d = direction(optionalRef(args(*vector), 1));
        if (!d) damaged("line #", id);
        // The direction is scaled by the vector's magnitude, so t counts in lengths of that
        // vector; a missing magnitude counts as 1.
        return {Curve3::Line{o, *d * number(args(*vector), 2).value_or(1.0)}};
    }
    if (*t == "CIRCLE") return {Curve3::Circle{frame(requiredRef(a, 1)), number(a, 2).value_or(0.0)}};
    if (*t == "ELLIPSE")
        return {Curve3::Ellipse{frame(requiredRef(a, 1)), number(a, 2).value_or(0.0), number(a, 3).value_or(0.0)}};
    if (*t == "POLYLINE") {
        Curve3::Polyline poly;
        if (const StepValue* list = at(a, 1))
            for (const std::int64_t p : list->refs()) poly.points.push_back(point(p));
        return {std::move(poly)};
    }
    // These wrap another curve, which is returned in their place. The trimming bounds are not
    // read, so the result is the whole basis curve.
    if (*t == "SURFACE_CURVE" || *t == "SEAM_CURVE" || *t == "INTERSECTION_CURVE" || *t == "BOUNDED_SURFACE_CURVE" ||
        *t == "TRIMMED_CURVE")
        return curve(requiredRef(a, 1));
    unsupported(words(*t, true));
}

BSpline1 StepModel::bsplineCurve(const StepEntity& c) {
    BSpline1 s;
    std::vector<std::int64_t> pointIds;
    KnotSource knots;
    // Two layouts hold the same data. In a single entity the name comes first, so the degree is
    // argument 1; in a multi-part entity each part starts with its own data and the degree is
    // argument 0.
    if (const std::string* t = type(c)) {
        const auto& a = args(c);
        s.degree = bsplineDegree(at(a, 1));
        if (const StepValue* list = at(a, 2)) pointIds = list->refs();
        if (*t == "B_SPLINE_CURVE_WITH_KNOTS") {
            // A missing list becomes an empty one, which the check in explicitKnots refuses.
            knots.multiplicities = a.size() > 6 ? a[6].ints() : std::vector<int>{};
            knots.knots = a.size() > 7 ? a[7].doubles() : std::vector<double>{};
        } else {
            knots.rule = *t == "UNIFORM_CURVE" ? KnotRule::uniform : KnotRule::clamped;
        }
    } else {
        const auto* base = c.args("B_SPLINE_CURVE");
        if (!base) unsupported("complex curve");
        s.degree = bsplineDegree(at(*base, 0));
        if (const StepValue* list = at(*base, 1)) pointIds = list->refs();
        if (const auto* withKnots = c.args("B_SPLINE_CURVE_WITH_KNOTS")) {
            knots.multiplicities = withKnots->size() > 0 ? (*withKnots)[0].ints() : std::vector<int>{};
            knots.knots = withKnots->size() > 1 ? (*withKnots)[1].doubles() : std::vector<double>{};
        } else {
            knots.rule = c.has("UNIFORM_CURVE") ? KnotRule::uniform : KnotRule::clamped;
        }
        // Weights come from this part alone, so a curve in the single layout is non-rational.
        if (const auto* rational = c.args("RATIONAL_B_SPLINE_CURVE"))
            s.weights = rational->empty() ? std::vector<double>{} : (*rational)[0].doubles();
    }
    for (const std::int64_t p : pointIds) s.points.push_back(point(p));
    const int n = int(s.points.size()), p = s.degree;
    // Must precede the knots: the default rule divides by n - p, and evaluation needs at least p +
    // 1 points.
    if (p >= n) damaged("B-spline curve");
    if (s.weights) {
        if (s.weights->size() != std::size_t(n)) damaged("B-spline curve");
        // Positive weights keep the denominator in BSpline1::point above zero. The negated test
        // refuses NaN as well.
        for (double w : *s.weights)
            if (!(w > 0)) damaged("B-spline curve");
    }
    const auto expanded = knotsFor(knots, n, p);
    if (!expanded) damaged("B-spline curve knots");
    if (expanded->size() != std::size_t(n + p + 1)) damaged("B-spline curve");
    s.knots = *expanded;
    return s;
}

// Works like curve(), with the same guard set, since surfaces read curves and other surfaces on
// their way.
const Surface3& StepModel::surface(std::int64_t id) {
    if (const auto it = surfaces_.find(id); it != surfaces_.end()) return it->second;
    const StepEntity* s = find(e, id);
    if (!s) damaged("surface #", id);
    Resolving guard(*this, id, "surface #");
    Surface3 result = readSurface(id, *s);
    return surfaces_.emplace(id, std::move(result)).first->second;
}

Surface3 StepModel::readSurface(std::int64_t, const StepEntity& s) {
    const std::string* t = type(s);
    if (!t || startsWith(*t, "B_SPLINE_SURFACE") || *t == "BEZIER_SURFACE" || *t == "UNIFORM_SURFACE" ||
        *t == "QUASI_UNIFORM_SURFACE")
        return {Surface3::BSpline{bsplineSurface(s)}};
    const auto& a = args(s);
    // Missing radii, angles and distances count as 0.
    const auto measure = [&](std::size_t i) { return number(a, i).value_or(0.0); };
    if (*t == "PLANE") return {Surface3::Plane{frame(requiredRef(a, 1))}};
    if (*t == "CYLINDRICAL_SURFACE") return {Surface3::Cylinder{frame(requiredRef(a, 1)), measure(2)}};
    // The one place here where the angle unit is applied: 30 in degrees, with a scale of about
    // 0.01745, becomes 0.5236. The radius is not scaled.
    if (*t == "CONICAL_SURFACE") return {Surface3::Cone{frame(requiredRef(a, 1)), measure(2), measure(3) * angleScale}};
    if (*t == "SPHERICAL_SURFACE") return {Surface3::Sphere{frame(requiredRef(a, 1)), measure(2)}};
    if (*t == "TOROIDAL_SURFACE" || *t == "DEGENERATE_TOROIDAL_SURFACE")
        return {Surface3::Torus{frame(requiredRef(a, 1)), measure(2), measure(3)}};
    if (*t == "SURFACE_OF_REVOLUTION") {
        const auto axisId = a.size() >= 3 ? optionalRef(a, 2) : std::nullopt;
        const StepEntity* axis = axisId ? find(e, *axisId) : nullptr;
        if (!axis) damaged("surface of revolution");
        // The axis entity is read directly, not through frame(), since a revolution needs its
        // origin and direction but no x axis.
        const Vec3 origin = point(requiredRef(args(*axis), 1));
        const Vec3 direction = this->direction(optionalRef(args(*axis), 2)).value_or(Vec3{0, 0, 1});
        return {Surface3::Revolution{curve(requiredRef(a, 1)), origin, direction}};
    }
    if (*t == "SURFACE_OF_LINEAR_EXTRUSION") {
        const auto vectorId = a.size() >= 3 ? optionalRef(a, 2) : std::nullopt;
        const StepEntity* vector = vectorId ? find(e, *vectorId) : nullptr;
        if (!vector) damaged("extrusion");
        const auto d = direction(optionalRef(args(*vector), 1));
        if (!d) damaged("extrusion");
        // The vector keeps its magnitude, so v on the extrusion counts in lengths of it.
        const Vec3 v = *d * number(args(*vector), 2).value_or(1.0);
        return {Surface3::Extrusion{curve(requiredRef(a, 1)), v}};
    }
    // The bounds are left out and the whole basis surface is returned.
    if (*t == "RECTANGULAR_TRIMMED_SURFACE" || *t == "CURVE_BOUNDED_SURFACE") return surface(requiredRef(a, 1));
    // Surface3::offset folds nested offsets, which keeps the rule that an offset's base is not
    // itself an offset.
    if (*t == "OFFSET_SURFACE") return Surface3::offset(surface(requiredRef(a, 1)), measure(2));
    unsupported(words(*t, true));
}

BSpline2 StepModel::bsplineSurface(const StepEntity& s) {
    BSpline2 b;
    const StepValue* rows = nullptr;
    KnotSource u, v;
    // Both layouts hold four lists in a row: u multiplicities, v multiplicities, u knots, v knots.
    // They start at argument 8 of a single entity and at 0 of the separate part.
    const auto readKnots = [&](const std::vector<StepValue>& a, std::size_t first) {
        u.multiplicities = a.size() > first ? a[first].ints() : std::vector<int>{};
        v.multiplicities = a.size() > first + 1 ? a[first + 1].ints() : std::vector<int>{};
        u.knots = a.size() > first + 2 ? a[first + 2].doubles() : std::vector<double>{};
        v.knots = a.size() > first + 3 ? a[first + 3].doubles() : std::vector<double>{};
    };
    const auto setRule = [&](KnotRule rule) { u.rule = v.rule = rule; };
    if (const std::string* t = type(s)) {
        const auto& a = args(s);
        b.du = bsplineDegree(at(a, 1));
        b.dv = bsplineDegree(at(a, 2));
        rows = at(a, 3);
        if (*t == "B_SPLINE_SURFACE_WITH_KNOTS")
            readKnots(a, 8);
        else
            setRule(*t == "UNIFORM_SURFACE" ? KnotRule::uniform : KnotRule::clamped);
    } else {
        const auto* base = s.args("B_SPLINE_SURFACE");
        if (!base) unsupported("complex surface");
        b.du = bsplineDegree(at(*base, 0));
        b.dv = bsplineDegree(at(*base, 1));
        rows = at(*base, 2);
        if (const auto* withKnots = s.args("B_SPLINE_SURFACE_WITH_KNOTS"))
            readKnots(*withKnots, 0);
        else
            setRule(s.has("UNIFORM_SURFACE") ? KnotRule::uniform : KnotRule::clamped);
        if (const auto* rational = s.args("RATIONAL_B_SPLINE_SURFACE");
            rational && !rational->empty() && (*rational)[0].is<StepValue::List>()) {
            // Set before the rows are read, so an empty weight list still counts as weights and
            // fails the row count below.
            b.weights.emplace();
            for (const StepValue& row : (*rational)[0].get<StepValue::List>().items)
                b.weights->push_back(row.doubles());
        }
    }
    // The outer list runs along u and the inner ones along v, as BSpline2 expects.
    if (rows && rows->is<StepValue::List>())
        for (const StepValue& row : rows->get<StepValue::List>().items) {
            b.points.emplace_back();
            for (const std::int64_t p : row.refs()) b.points.back().push_back(point(p));
        }
    const int r = b.nu(), c = b.nv();
    // The degree checks also catch empty rows, since a degree of 0 or more is never below a count
    // of 0.
    if (r == 0 || b.du >= r || b.dv >= c) damaged("B-spline surface");
    // nv() looks at the first row alone, so the others must match it before points are taken by
    // index.
    for (const auto& row : b.points)
        if (int(row.size()) != c) damaged("B-spline surface");
    if (b.weights) {
        if (int(b.weights->size()) != r) damaged("B-spline surface weights");
        for (const auto& row : *b.weights) {
            if (int(row.size()) != c) damaged("B-spline surface weights");
            for (double w : row)
                if (!(w > 0)) damaged("B-spline surface weights");
        }
    }
    // A 4 × 3 net of degree 2 both ways needs 4 + 2 + 1 = 7 knots in u and 3 + 2 + 1 = 6 in v. The
    // default rule relies on the degree checks above.
    const auto ku = knotsFor(u, r, b.du);
    if (!ku || ku->size() != std::size_t(r + b.du + 1)) damaged("B-spline surface knots");
    const auto kv = knotsFor(v, c, b.dv);
    if (!kv || kv->size() != std::size_t(c + b.dv + 1)) damaged("B-spline surface knots");
    b.ku = *ku;
    b.kv = *kv;
    return b;
}

} // namespace TolvaKernel
