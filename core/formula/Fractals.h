#pragma once
// The three fractal functions of the formula language, offered to other code directly.
#include <array>

namespace TolvaCore::Fractals {

/// Smooth escape count of the Mandelbrot set at (x, y), in 0...1; 1 inside. A count below 1 is 1.
double mandelbrot(double x, double y, int iterations);
/// Distance estimate to the power-`power` Mandelbulb; -0.01 inside.
double mandelbulb(double x, double y, double z, double power, int iterations);
/// Distance estimate to the quaternion Julia set of `c`; -0.01 inside.
double julia(double x, double y, double z, const std::array<double, 4>& c, int iterations);

} // namespace TolvaCore::Fractals
