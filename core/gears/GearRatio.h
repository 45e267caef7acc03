#pragma once
// The speed ratio a gear-system output asks for.
#include "core/foundation/Json.h"

#include <optional>
#include <string>
#include <string_view>

namespace TolvaCore {

/// Greatest common divisor of two non-negative numbers; gcd(a, 0) is a, gcd(0, 0) is 0.
int gcd(int a, int b);

/// Output speed over input speed as a fraction in lowest terms; a decoded ratio is kept as stored.
struct GearRatio {
    int num = 1;
    int den = 1;
    friend bool operator==(const GearRatio&, const GearRatio&) = default;

    /// Reduced by the common divisor; a numerator or denominator below 1 gives 1:1.
    static GearRatio make(int num, int den);
    double value() const { return double(num) / double(den); }
    GearRatio inverted() const { return make(den, num); }
    bool isOne() const { return num == den; }
    /// "3/2", or "2" when the denominator is 1.
    std::string text() const;
    /// What the user reads: "4:1" for a reduction, "1:1", "×3/2" for a speed-up.
    std::string spoken() const;

    /// A typed ratio ("4:1", "1/4", "×4", "2,5", "0.3333"), or none.
    static std::optional<GearRatio> parse(std::string_view text);
    /// The nearest fraction to a positive number with a denominator up to the bound, by continued
    /// fractions; 1:1 for a number that is not positive and finite.
    static GearRatio fraction(double x, int maxDenominator);
};

Json toJSON(const GearRatio& ratio);
GearRatio fromJSON(const Json& json, GearRatio*);

} // namespace TolvaCore
