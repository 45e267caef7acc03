/*
 * Reduces, prints, reads and stores speed ratios as whole-number fractions. Typed text is
 * normalised by parse, read as one number or two and divided into a double, which nearestFraction
 * turns back into a fraction through convergents; fraction takes the same path for plain numbers.
 * Results of that path are in lowest terms, while fromJSON bypasses make and may yield unreduced
 * or non-positive values.
 */
#include "core/gears/GearRatio.h"

#include <cmath>
#include <limits>

#include "core/foundation/CNumber.h"

namespace TolvaCore {

// Euclid's algorithm; when a is below b the first pass merely swaps them, so (4, 6) goes through
// (6, 4), (4, 2) and (2, 0) to give 2.
int gcd(int a, int b) {
    while (b != 0) {
        const int r = a % b;
        a = b;
        b = r;
    }
    return a;
}

GearRatio GearRatio::make(int num, int den) {
    // Past this test the divisor is at least 1, so the divisions below cannot be by zero.
    if (num < 1 || den < 1) return {1, 1};
    const int d = gcd(num, den);
    return {num / d, den / d};
}

std::string GearRatio::text() const {
    return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
}

std::string GearRatio::spoken() const {
    // A reduction is written with its sides turned round: 2/5 reads "5:2", which parse turns back
    // into 2/5.
    if (num < den) return std::to_string(den) + ":" + std::to_string(num);
    if (num == den) return "1:1";
    return "\u00D7" + text();
}

namespace {

// Where convergents stop: beyond this the fraction is as close as a double can tell.
constexpr double convergedRemainder = 1e-9;
constexpr int maxConvergents = 40;

struct Convergents {
    std::optional<GearRatio> best;
    bool overflowed = false;
};

// Continued-fraction convergents of x with denominators up to n. A convergent whose numerator
// would not fit an int ends the expansion instead of wrapping round.
Convergents convergents(double x, int n) {
    Convergents result;
    // h1/k1 is the latest convergent and h2/k2 the one before, seeded with 1/0 and 0/1. For 2.5
    // the steps give 2/1, then (2*2+1)/(2*1+0) = 5/2.
    int64_t h1 = 1, h2 = 0, k1 = 0, k2 = 1;
    for (int step = 0; step < maxConvergents; ++step) {
        const double a = std::floor(x);
        // Compare in double first: a may be far beyond any integer type.
        const double kd = a * double(k1) + double(k2), hd = a * double(h1) + double(h2);
        // Tested before the numerator, so reaching the denominator bound is a normal end and not
        // an overflow.
        if (kd > double(n)) break;
        if (hd > double(std::numeric_limits<int>::max())) {
            result.overflowed = true;
            break;
        }
        const int64_t ai = int64_t(a), h = ai * h1 + h2, k = ai * k1 + k2;
        // A number below 1 starts at 0/1, which is not recorded; 0.3333 then gives 1/3 on the next
        // step.
        if (h >= 1) result.best = GearRatio::make(int(h), int(k));
        // This exit also keeps the reciprocal below from dividing by zero.
        if (x - a < convergedRemainder) break;
        x = 1 / (x - a);
        h2 = h1;
        h1 = h;
        k2 = k1;
        k1 = k;
    }
    return result;
}

std::optional<GearRatio> nearestFraction(double x, int maxDenominator) {
    if (!(x > 0) || !std::isfinite(x)) return GearRatio{1, 1};
    const Convergents c = convergents(x, maxDenominator);
    if (c.best) return c.best;
    if (c.overflowed) return std::nullopt;
    // Reached when the number is too small for the bound: 0.001 with denominators up to 100
    // becomes 1/100.
    return maxDenominator >= 1 ? GearRatio::make(1, maxDenominator) : GearRatio{1, 1};
}

// The horizontal white space trimmed from typed ratios: the tab and Unicode's space separators.
bool isHorizontalSpace(char32_t c) {
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Length in bytes of the space separator that starts (forward) or ends (backward) the text, or 0.
size_t spaceAt(std::string_view s, bool atEnd) {
    if (s.empty()) return 0;
    // From the end, a continuation byte matches no branch, so the piece grows until it starts at a
    // lead byte that fits its length.
    for (size_t len = 1; len <= std::min<size_t>(3, s.size()); ++len) {
        const std::string_view piece = atEnd ? s.substr(s.size() - len) : s.substr(0, len);
        const auto lead = uint8_t(piece[0]);
        char32_t c = 0;
        if (len == 1 && lead < 0x80)
            c = lead;
        else if (len == 2 && (lead & 0xE0) == 0xC0)
            c = char32_t(lead & 0x1F) << 6 | (uint8_t(piece[1]) & 0x3F);
        else if (len == 3 && (lead & 0xF0) == 0xE0)
            c = char32_t(lead & 0x0F) << 12 | char32_t(uint8_t(piece[1]) & 0x3F) << 6 | (uint8_t(piece[2]) & 0x3F);
        else
            continue;
        return isHorizontalSpace(c) ? len : 0;
    }
    return 0;
}

std::string_view trimmed(std::string_view s) {
    while (size_t n = spaceAt(s, false)) s.remove_prefix(n);
    while (size_t n = spaceAt(s, true)) s.remove_suffix(n);
    return s;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

} // namespace

GearRatio GearRatio::fraction(double x, int maxDenominator) {
    return nearestFraction(x, maxDenominator).value_or(GearRatio{1, 1});
}

std::optional<GearRatio> GearRatio::parse(std::string_view typed) {
    constexpr int maxDenominator = 100;
    std::string text(trimmed(typed));
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    replaceAll(text, "\u00D7", "x");
    replaceAll(text, ",", ".");
    // A view into text, which must not change from here on.
    std::string_view s = text;
    if (!s.empty() && s.front() == 'x') s.remove_prefix(1);
    if (!s.empty() && s.back() == 'x') s.remove_suffix(1);

    const size_t sep = s.find_first_of("/:");
    if (sep == std::string_view::npos) {
        const auto v = readCNumber(s);
        if (!v || !(*v > 0) || !std::isfinite(*v)) return std::nullopt;
        return nearestFraction(*v, maxDenominator);
    }
    const auto a = readCNumber(trimmed(s.substr(0, sep))), b = readCNumber(trimmed(s.substr(sep + 1)));
    if (!a || !b || !(*a > 0) || !(*b > 0)) return std::nullopt;
    // "4:1" means input to output and is divided the other way round from "1/4"; both give 1/4.
    return nearestFraction(s[sep] == ':' ? *b / *a : *a / *b, maxDenominator);
}

Json toJSON(const GearRatio& ratio) { return {{"num", toJSON(ratio.num)}, {"den", toJSON(ratio.den)}}; }

GearRatio fromJSON(const Json& json, GearRatio*) { return {field<int>(json, "num"), field<int>(json, "den")}; }

} // namespace TolvaCore
