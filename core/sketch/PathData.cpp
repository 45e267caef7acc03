/*
 * Reads SVG number lists and path data into doubles and `Path2D` elements. A `Scanner` walks the
 * text by position and yields one number or arc flag at a time; `path` keeps the current command,
 * the current point and the last control points, and turns each complete set of arguments into an
 * element. Relative coordinates and shorthand curves are resolved on the way, and arcs become
 * cubics, so the result holds absolute points and just five element kinds. A segment is added only
 * after all its numbers have been read, so damage never leaves half a segment behind.
 */
#include "core/sketch/PathData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace TolvaCore::PathData {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A scanner over the text; numbers that would not be finite do not read, so no infinity or
// NaN ever reaches the geometry.
struct Scanner {
    std::string_view text;
    size_t pos = 0;

    void skipSeparators() {
        while (pos < text.size() && (isSpace(text[pos]) || text[pos] == ',')) ++pos;
    }
    bool atEnd() const { return pos >= text.size(); }

    std::optional<double> number() {
        skipSeparators();
        // Taken after the separators, so a failed read leaves the scanner at the token it could
        // not read.
        const size_t start = pos;
        size_t p = pos;
        if (p < text.size() && (text[p] == '-' || text[p] == '+')) ++p;
        bool digits = false, dot = false;
        // A second dot or a sign ends the number, which lets packed text split without separators:
        // "1.5.5" reads as 1.5 and .5, "10-5" as 10 and -5.
        while (p < text.size()) {
            if (isDigit(text[p]))
                digits = true;
            else if (text[p] == '.' && !dot)
                dot = true;
            else
                break;
            ++p;
        }
        if (!digits) {
            pos = start;
            return std::nullopt;
        }
        // The exponent mark is taken even when no digits follow. `convert` then refuses the token,
        // so "2em" gives no number rather than 2.
        if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
            ++p;
            if (p < text.size() && (text[p] == '-' || text[p] == '+')) ++p;
            while (p < text.size() && isDigit(text[p])) ++p;
        }
        auto value = convert(text.substr(start, p - start));
        if (!value) {
            pos = start;
            return std::nullopt;
        }
        pos = p;
        return value;
    }

    // One arc flag: a single "0" or "1", which may stand without a separator.
    std::optional<bool> flag() {
        skipSeparators();
        // Exactly one character is taken, so in "0110" two flag reads give 0 and 1 and leave 10
        // for the next number.
        if (pos < text.size() && (text[pos] == '0' || text[pos] == '1')) return text[pos++] == '1';
        return std::nullopt;
    }

    static std::optional<double> convert(std::string_view s) {
        // from_chars does not take a leading plus.
        if (!s.empty() && s[0] == '+') s.remove_prefix(1);
        if (s.empty() || s[0] == '+') return std::nullopt;
        double value = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        // The conversion must use up the whole token; a part of it, such as the 2 of "2e", does
        // not count.
        if (end != s.data() + s.size()) return std::nullopt;
        if (ec == std::errc::result_out_of_range) {
            // Underflow reads as zero; overflow is not a usable number.
            const size_t e = s.find_first_of("eE");
            // The conversion leaves no usable value on a range error, so the sign of the exponent
            // tells the cases apart: "1e-999" gives 0, "1e999" nothing.
            if (e == std::string_view::npos || e + 1 >= s.size() || s[e + 1] != '-') return std::nullopt;
            return s[0] == '-' ? -0.0 : 0.0;
        }
        if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
        return value;
    }
};

double signedAngle(Vec2 u, Vec2 v) {
    const double lengths = TolvaKernel::length(u) * TolvaKernel::length(v);
    // Rounding can push the ratio just past 1, where acos has no value, so it is clamped. A NaN
    // ratio also comes out of fmin as 1, which is why addArc tests the center and radii besides
    // the angles.
    const double c = std::fmax(-1.0, std::fmin(1.0, TolvaKernel::dot(u, v) / lengths));
    const double a = std::acos(c);
    return TolvaKernel::cross(u, v) < 0 ? -a : a;
}

// The endpoint arc of SVG as cubic pieces; anything that cannot give a finite arc is a line.
void addArc(Path2D& path, Vec2 p1, double rx, double ry, double rotation, bool largeArc, bool sweep, Vec2 p2) {
    if (rx == 0 || ry == 0 || (p1.x == p2.x && p1.y == p2.y)) {
        path.lineTo(p2);
        return;
    }
    const double phi = rotation * std::numbers::pi / 180;
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double dx = (p1.x - p2.x) / 2, dy = (p1.y - p2.y) / 2;
    // Half the chord, turned back by the rotation, so that the ellipse's axes lie along x and y
    // for the steps below.
    const double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Radii too short to reach both ends grow until they just do: from (0, 0) to (10, 0) with
    // radii 1, lambda is 25 and both become 5.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double rx2 = rx * rx, ry2 = ry * ry;
    double q = (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / (rx2 * y1 * y1 + ry2 * x1 * x1);
    // After the radii have grown, q is zero up to rounding and may fall below it; the negated test
    // also turns NaN into 0 before the square root.
    if (!(q > 0)) q = 0;
    // Two ellipses pass through both ends, and the flags pick the center. From (1, 0) to (0, 1)
    // with radii 1, sweep set and largeArc clear, q is 1, s is +1 and the center is (0, 0).
    const double s = (largeArc != sweep ? 1 : -1) * std::sqrt(q);
    const double cx1 = s * rx * y1 / ry, cy1 = -s * ry * x1 / rx;
    const Vec2 center{cp * cx1 - sp * cy1 + (p1.x + p2.x) / 2, sp * cx1 + cp * cy1 + (p1.y + p2.y) / 2};
    const Vec2 u{(x1 - cx1) / rx, (y1 - cy1) / ry}, v{(-x1 - cx1) / rx, (-y1 - cy1) / ry};
    const double theta1 = signedAngle({1, 0}, u);
    double delta = signedAngle(u, v);
    // signedAngle gives the short way round; a full turn is added or taken off where the sweep
    // flag asks for the other direction. The quarter turn of pi/2 with sweep clear becomes -3
    // pi/2.
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    // Huge radii or coordinates can overflow into NaN; the piece count must stay a real count.
    if (!std::isfinite(theta1) || !std::isfinite(delta) || !isFinite(center) || !std::isfinite(rx) ||
        !std::isfinite(ry)) {
        path.lineTo(p2);
        return;
    }
    // One piece per quarter turn or part of it, so at most four. The small subtraction keeps
    // rounding just above an exact multiple from adding a piece, and the maximum keeps n from
    // being zero.
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9)));
    // The handle length for a piece of this angle; for a quarter turn it is about 0.5523. It is
    // negative when step is, which turns the handles along the direction of travel.
    const double step = delta / n, h = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t) {
        const double x = rx * std::cos(t), y = ry * std::sin(t);
        return Vec2{center.x + cp * x - sp * y, center.y + sp * x + cp * y};
    };
    auto tangent = [&](double t) {
        const double x = -rx * std::sin(t), y = ry * std::cos(t);
        return Vec2{cp * x - sp * y, sp * x + cp * y};
    };
    for (int j = 0; j < n; ++j) {
        const double alpha = theta1 + j * step, beta = alpha + step;
        // The last piece ends on the given point itself, not on a computed one, so the next
        // segment joins without a gap.
        const Vec2 end = j == n - 1 ? p2 : point(beta);
        path.cubicTo(point(alpha) + tangent(alpha) * h, point(beta) - tangent(beta) * h, end);
    }
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

std::vector<double> numbers(std::string_view text) {
    Scanner s{text};
    std::vector<double> out;
    while (auto v = s.number()) out.push_back(*v);
    return out;
}

std::optional<double> number(std::string_view text) {
    Scanner s{text};
    // The scanner would skip leading separators, so they are refused first. Whatever follows the
    // number fails the atEnd test: "12 " and "12px" are both absent.
    if (text.empty() || isSpace(text[0]) || text[0] == ',') return std::nullopt;
    auto v = s.number();
    if (!v || !s.atEnd()) return std::nullopt;
    return v;
}

std::optional<Path2D> path(std::string_view text, std::size_t most) {
    Scanner s{text};
    Path2D path;
    Vec2 current{}, start{}, lastCubic{}, lastQuad{};
    bool cubicBefore = false, quadBefore = false;
    char command = 0;
    // Lines and curves are counted against `most`, closes as lines; moves only lead to them.
    std::size_t moves = 0;
    // The loop ends only after the count has passed `most`, so a caller that counts the elements
    // can tell an overlong path from one that just fits.
    while (path.elements.size() - moves <= most) {
        s.skipSeparators();
        if (s.atEnd()) break;
        const char c = s.text[s.pos];
        // An 'e' is never taken as a command, as it belongs to numbers. Without a letter the
        // previous command repeats with new arguments.
        if (isLetter(c) && c != 'e' && c != 'E') {
            command = c;
            ++s.pos;
        } else if (command == 0) {
            break;
        }
        const bool relative = command >= 'a' && command <= 'z';
        const char upper = relative ? static_cast<char>(command - 'a' + 'A') : command;
        // Fixed before any argument is read, so every point of a relative curve is measured from
        // where that segment starts.
        const Vec2 base = relative ? current : Vec2{};
        auto point = [&]() -> std::optional<Vec2> {
            auto x = s.number();
            if (!x) return std::nullopt;
            auto y = s.number();
            if (!y) return std::nullopt;
            return Vec2{*x + base.x, *y + base.y};
        };
        bool cubicNow = false, quadNow = false;
        switch (upper) {
        case 'M': {
            auto p = point();
            // Damage ends the reading with the elements held so far, or with nothing if there are
            // none. The other commands that take numbers do the same.
            if (!p) return path.empty() ? std::nullopt : std::optional(path);
            // A move straight after a move draws nothing: the later one stands for both, so that
            // a path holds at most one move more than it has lines and curves.
            if (!path.empty() && path.elements.back().kind == Path2D::Kind::move) {
                path.elements.back().points[0] = *p;
            } else {
                path.moveTo(*p);
                ++moves;
            }
            current = start = *p;
            // Further pairs after a move are lines: "M0 0 10 0" draws a line to (10, 0).
            command = relative ? 'l' : 'L';
            break;
        }
        case 'L': {
            auto p = point();
            if (!p) return path.empty() ? std::nullopt : std::optional(path);
            path.lineTo(*p);
            current = *p;
            break;
        }
        case 'H': {
            auto x = s.number();
            if (!x) return path.empty() ? std::nullopt : std::optional(path);
            current = {*x + base.x, current.y};
            path.lineTo(current);
            break;
        }
        case 'V': {
            auto y = s.number();
            if (!y) return path.empty() ? std::nullopt : std::optional(path);
            current = {current.x, *y + base.y};
            path.lineTo(current);
            break;
        }
        case 'C': {
            auto q1 = point();
            auto q2 = q1 ? point() : std::nullopt;
            auto p = q2 ? point() : std::nullopt;
            if (!p) return path.empty() ? std::nullopt : std::optional(path);
            path.cubicTo(*q1, *q2, *p);
            lastCubic = *q2;
            current = *p;
            cubicNow = true;
            break;
        }
        case 'S': {
            auto q2 = point();
            auto p = q2 ? point() : std::nullopt;
            if (!p) return path.empty() ? std::nullopt : std::optional(path);
            // The first handle mirrors the last one about the current point: with the point at
            // (10, 0) and the last handle at (8, 3) it is (12, -3). Without a cubic just before,
            // it falls on the current point.
            const Vec2 q1 = cubicBefore ? current * 2 - lastCubic : current;
            path.cubicTo(q1, *q2, *p);
            lastCubic = *q2;
            current = *p;
            cubicNow = true;
            break;
        }
        case 'Q': {
            auto q = point();
            auto p = q ? point() : std::nullopt;
            if (!p) return path.empty() ? std::nullopt : std::optional(path);
            path.quadTo(*q, *p);
            lastQuad = *q;
            current = *p;
            quadNow = true;
            break;
        }
        case 'T': {
            auto p = point();
            if (!p) return path.empty() ? std::nullopt : std::optional(path);
            const Vec2 q = quadBefore ? current * 2 - lastQuad : current;
            path.quadTo(q, *p);
            // The mirrored control point is kept, so a run of T segments goes on mirroring from
            // one to the next.
            lastQuad = q;
            current = *p;
            quadNow = true;
            break;
        }
        case 'A': {
            auto rx = s.number();
            auto ry = rx ? s.number() : std::nullopt;
            auto rotation = ry ? s.number() : std::nullopt;
            auto large = rotation ? s.flag() : std::nullopt;
            auto sweep = large ? s.flag() : std::nullopt;
            auto p = sweep ? point() : std::nullopt;
            if (!p) return path.empty() ? std::nullopt : std::optional(path);
            addArc(path, current, *rx, *ry, *rotation, *large, *sweep, *p);
            current = *p;
            break;
        }
        case 'Z':
            path.close();
            current = start;
            // A close takes no arguments and does not repeat: a number straight after it ends the
            // reading.
            command = 0;
            break;
        default: return path.empty() ? std::nullopt : std::optional(path);
        }
        // Set anew after every segment, so a line, move, arc or close in between ends the
        // mirroring.
        cubicBefore = cubicNow;
        quadBefore = quadNow;
        if (!quadNow) lastQuad = {};
    }
    if (path.empty()) return std::nullopt;
    return path;
}

} // namespace TolvaCore::PathData
