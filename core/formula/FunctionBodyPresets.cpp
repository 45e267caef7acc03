/*
 * Builds the ready-made function bodies and finds them by name. Three small builders, one per
 * kind, fix what their kind has in common and hand the rest to FunctionBody::make. The list is put
 * together on the first call of presets() and shared from then on, and preset() searches that same
 * list. Formulas stay plain text here, so a parameter's name must be spelled in the formula
 * exactly as in its P entry.
 */
#include "core/formula/FunctionBody.h"

#include <numbers>

namespace TolvaCore {

namespace {

using Kind = FunctionBody::Kind;
using P = FunctionBody::Parameter;
using TolvaKernel::Vec2;

// Serves the range bounds only. The word pi inside a formula's quotes is part of the text and does
// not refer to this constant.
constexpr double pi = std::numbers::pi;

// For surfaces that enclose no volume to fill, such as the Möbius strip or the helicoid. The Klein
// bottle takes it too, and so gets 1.6 rather than the 1.2 listed for implicit bodies in
// bodyModes.
SurfaceBodyMode thicknessBoth() { return {SurfaceBodyMode::Thickness{1.6, ThicknessSide::both}}; }

// The body mode is passed outright, so changing the graph default in bodyModes would not change
// these presets.
FunctionBody graph(std::string name, std::string z, Vec2 x, Vec2 y, std::vector<P> parameters = {}, int resolution = 80,
                   bool logScale = false) {
    return FunctionBody::make(std::move(name), Kind::graph, {std::move(z)}, {x, y}, std::move(parameters), logScale,
                              resolution, SurfaceBodyMode{SurfaceBodyMode::Solid{2}});
}

// The three formulas must come in the order x, y, z, and the ranges in the order u, v, to match
// formulaNames and rangeNames.
FunctionBody parametric(std::string name, std::vector<std::string> xyz, Vec2 u, Vec2 v, std::vector<P> parameters,
                        int resolution, SurfaceBodyMode body) {
    return FunctionBody::make(std::move(name), Kind::parametric, std::move(xyz), {u, v}, std::move(parameters), false,
                              resolution, body);
}

// The ranges form a cube centred on the origin: a half of 1.5 gives -1.5 to 1.5 on each axis.
FunctionBody implicit(std::string name, std::string f, double half, std::vector<P> parameters, int resolution,
                      SurfaceBodyMode body = {SurfaceBodyMode::Inside{}}) {
    const Vec2 range{-half, half};
    return FunctionBody::make(std::move(name), Kind::implicit, {std::move(f)}, {range, range, range},
                              std::move(parameters), false, resolution, body);
}

// A P entry reads name, value, min, max: P{"k", 6, 1, 20} starts at 6 with a slider from 1 to 20.
// The torus can name a parameter r because r is a built-in variable of graphs only; its R and r
// differ by case alone.
std::vector<FunctionBody> makePresets() {
    const SurfaceBodyMode inside{SurfaceBodyMode::Inside{}};
    // Some ranges stop short of a degenerate spot: Dini's surface starts v at 0.5 because
    // ln(tan(v/2)) diverges at 0, and the seashell starts u at 0.5 because u = 0 shrinks the whole
    // ring to one point. Rosenbrock runs from 0 at (1, 1) to 2509 at (-2, -1), a spread that suits
    // its log scale. Metaballs subtracts its terms from k so that the field is negative inside:
    // about -0.39 at the origin, but close to k far away.
    return {
        graph("Sombrero", "sin(r) / r", {-10, 10}, {-10, 10}),
        graph("Egg Crate", "sin(x) * cos(y)", {-2 * pi, 2 * pi}, {-2 * pi, 2 * pi}),
        graph("Saddle", "x^2 - y^2", {-1, 1}, {-1, 1}),
        graph("Monkey Saddle", "x^3 - 3*x*y^2", {-1, 1}, {-1, 1}),
        graph(
            "Peaks",
            "3*(1 - x)^2 * exp(-x^2 - (y + 1)^2) - 10*(x/5 - x^3 - y^5) * exp(-x^2 - y^2) - exp(-(x + 1)^2 - y^2) / 3",
            {-3, 3}, {-3, 3}),
        graph("Damped Wave", "cos(r) * exp(-r / k)", {-14, 14}, {-14, 14}, {P{"k", 6, 1, 20}}, 120),
        graph("Two Hills, Two Valleys", "x * y * exp(-x^2 - y^2)", {-2.2, 2.2}, {-2.2, 2.2}),
        graph("Gaussian Bell", "exp(-(x^2 + y^2))", {-2.5, 2.5}, {-2.5, 2.5}),
        graph("Ripples", "sin(x^2 + y^2)", {-3, 3}, {-3, 3}, {}, 160),
        graph("Rastrigin", "20 + x^2 + y^2 - 10*(cos(2*pi*x) + cos(2*pi*y))", {-2.5, 2.5}, {-2.5, 2.5}, {}, 120),
        graph("Ackley", "-20*exp(-0.2*sqrt((x^2 + y^2)/2)) - exp((cos(2*pi*x) + cos(2*pi*y))/2) + e + 20", {-4, 4},
              {-4, 4}, {}, 120),
        graph("Himmelblau", "(x^2 + y - 11)^2 + (x + y^2 - 7)^2", {-5, 5}, {-5, 5}, {}, 80, true),
        graph("Rosenbrock", "(1 - x)^2 + 100*(y - x^2)^2", {-2, 2}, {-1, 3}, {}, 80, true),
        graph("Mandelbrot", "mandelbrot(x, y, n)", {-2, 0.6}, {-1.2, 1.2}, {P{"n", 60, 10, 300}}, 220),
        parametric("Torus", {"(R + r*cos(v)) * cos(u)", "(R + r*cos(v)) * sin(u)", "r * sin(v)"}, {0, 2 * pi},
                   {0, 2 * pi}, {P{"R", 2, 0.5, 5}, P{"r", 1, 0.1, 2}}, 64, inside),
        parametric("Möbius Strip", {"(1 + v/2*cos(u/2)) * cos(u)", "(1 + v/2*cos(u/2)) * sin(u)", "v/2 * sin(u/2)"},
                   {0, 2 * pi}, {-1, 1}, {}, 64, thicknessBoth()),
        parametric("Helicoid", {"v * cos(u)", "v * sin(u)", "c * u"}, {0, 4 * pi}, {-1, 1}, {P{"c", 0.2, 0.05, 1}}, 64,
                   thicknessBoth()),
        parametric("Catenoid", {"cosh(v) * cos(u)", "cosh(v) * sin(u)", "v"}, {0, 2 * pi}, {-1.5, 1.5}, {}, 64,
                   thicknessBoth()),
        parametric("Enneper Surface", {"u - u^3/3 + u*v^2", "v - v^3/3 + v*u^2", "u^2 - v^2"}, {-2, 2}, {-2, 2}, {}, 64,
                   thicknessBoth()),
        parametric("Seashell",
                   {"u/(6*pi) * (1 + cos(v)) * cos(u)", "u/(6*pi) * (1 + cos(v)) * sin(u)",
                    "u/(6*pi) * sin(v) - k * u/(6*pi)"},
                   {0.5, 6 * pi}, {0, 2 * pi}, {P{"k", 2.6, 0.5, 5}}, 96, thicknessBoth()),
        parametric("Dini's Surface",
                   {"a * cos(u) * sin(v)", "a * sin(u) * sin(v)", "a * (cos(v) + ln(tan(v/2))) + b*u"}, {0, 4 * pi},
                   {0.5, 2}, {P{"a", 1, 0.2, 3}, P{"b", 0.2, 0, 1}}, 96, thicknessBoth()),
        implicit("Gyroid", "sin(x)*cos(y) + sin(y)*cos(z) + sin(z)*cos(x)", 2 * pi, {}, 48),
        implicit("Schwarz P", "cos(x) + cos(y) + cos(z)", 2 * pi, {}, 48),
        implicit("Klein Bottle",
                 "(x^2 + y^2 + z^2 + 2*y - 1) * ((x^2 + y^2 + z^2 - 2*y - 1)^2 - 8*z^2) + 16*x*z*(x^2 + y^2 + z^2 - "
                 "2*y - 1)",
                 3, {}, 64, thicknessBoth()),
        implicit("Spherical Harmonic", "sqrt(x^2 + y^2 + z^2) - abs(z * (x^2 - y^2)) / (x^2 + y^2 + z^2)^1.5", 0.45, {},
                 48),
        implicit("Heart", "(x^2 + 9/4*y^2 + z^2 - 1)^3 - x^2*z^3 - 9/80*y^2*z^3", 1.5, {}, 40),
        implicit("Metaballs", "k - 1/((x - 1)^2 + y^2 + z^2) - 1/((x + 1)^2 + y^2 + z^2) - 1/(x^2 + (y - 1.3)^2 + z^2)",
                 3, {P{"k", 2.2, 0.5, 6}}, 40),
        implicit("Mandelbulb", "mandelbulb(x, y, z, n, 8)", 1.25, {P{"n", 8, 2, 12}}, 56),
        implicit("Quaternion Julia", "julia(x, y, z, a, b, c, d, 10)", 1.5,
                 {P{"a", -0.2, -1, 1}, P{"b", 0.6, -1, 1}, P{"c", 0.2, -1, 1}, P{"d", 0.2, -1, 1}}, 56),
    };
}

} // namespace

// The local static is initialised once, even when several threads call first, and the returned
// reference stays valid while the program runs.
const std::vector<FunctionBody>& FunctionBody::presets() {
    static const std::vector<FunctionBody> list = makePresets();
    return list;
}

// Returns a copy, so the caller may edit the record without touching the shared list. The match is
// exact, case included: "torus" finds nothing.
std::optional<FunctionBody> FunctionBody::preset(std::string_view name) {
    for (const FunctionBody& p : presets())
        if (p.name == name) return p;
    return std::nullopt;
}

} // namespace TolvaCore
