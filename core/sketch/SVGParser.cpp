/*
 * Walks an SVG document with expat and collects its shapes as paths and circles, each with the
 * full transform from its own coordinates to millimetres. `parse` feeds the bytes in; expat calls
 * `onStart` and `onEnd`, which pass to a `Parser` that keeps a stack of transforms and a count of
 * open containers whose content is not drawn. Shapes are added as their start tags arrive, so
 * those before a break in the file survive it. The callbacks cannot throw through expat: they set
 * a flag and stop it, and `parse` acts on the flag once expat has returned.
 */
#include "core/sketch/PathData.h"
#include "core/sketch/SVGParserInternal.h"
#include "kernel/core/Parallel.h"

#include <expat.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <string>

namespace TolvaCore::SVG {

namespace {

// Millimetres in one pixel at 96 pixels to the inch, about 0.2646.
constexpr double pixel = 25.4 / 96;

std::string_view trimmed(std::string_view s, std::string_view chars = " \t\n\r\f\v") {
    const size_t b = s.find_first_not_of(chars);
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(chars);
    return s.substr(b, e - b + 1);
}

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Drops a namespace prefix, so "svg:path" is handled as "path".
std::string_view localName(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Elements whose content is a definition for use elsewhere and is not drawn in place. `start` and
// `end` must both ask this same test, or the hidden count would drift.
bool isContainer(std::string_view name) {
    return name == "defs" || name == "clipPath" || name == "mask" || name == "symbol" || name == "pattern" ||
           name == "marker";
}

// A length of a shape attribute, in user units: unit letters are cut off, never converted.
std::optional<double> shapeLength(const char* value) {
    if (!value) return std::nullopt;
    std::string_view v = trimmed(value);
    // Every unit listed has two letters, which the fixed cut below depends on. Any other suffix,
    // such as "%", makes the number unreadable and the length absent.
    for (std::string_view unit : {"px", "mm", "cm", "in", "pt"})
        if (endsWith(v, unit)) {
            v.remove_suffix(2);
            break;
        }
    return PathData::number(v);
}

// One transform function as a map; an unknown name or missing arguments give nothing, and
// transformList then passes over it.
std::optional<Affine2D> function(std::string_view name, const std::vector<double>& n) {
    const double degree = std::numbers::pi / 180;
    if (name == "matrix") {
        if (n.size() != 6) return std::nullopt;
        return Affine2D{n[0], n[1], n[2], n[3], n[4], n[5]};
    }
    if (n.empty()) return std::nullopt;
    if (name == "translate") return Affine2D::translation(n[0], n.size() > 1 ? n[1] : 0);
    // A single factor scales both axes, while a single translate argument leaves y at 0.
    if (name == "scale") return Affine2D::scale(n[0], n.size() > 1 ? n[1] : n[0]);
    if (name == "rotate") {
        const Affine2D r = Affine2D::rotation(n[0] * degree);
        if (n.size() != 3) return r;
        // Moves the pivot to the origin, turns, and moves back: rotate(90 10 0) keeps (10, 0) in
        // place and takes (11, 0) to (10, 1).
        return Affine2D::translation(-n[1], -n[2]).then(r).then(Affine2D::translation(n[1], n[2]));
    }
    if (name == "skewX") return Affine2D{1, 0, std::tan(n[0] * degree), 1, 0, 0};
    if (name == "skewY") return Affine2D{1, std::tan(n[0] * degree), 0, 1, 0, 0};
    return std::nullopt;
}

class Parser {
public:
    Parser(XML_Parser xml, std::size_t most) : xml_(xml), most_(most) {}

    ParseResult result;
    bool cancelled = false;

    void start(std::string_view rawName, const char** attributes) {
        // No exception may pass through the XML parser: stopping is asked of it, and said after.
        if (const auto* cancel = TolvaKernel::currentCancellation(); cancel && cancel->cancelled()) {
            cancelled = true;
            XML_StopParser(xml_, XML_FALSE);
            return;
        }
        // The keys are views of expat's own strings, which last only for this call, so the map
        // must not be kept.
        std::map<std::string_view, const char*> attrs;
        for (const char** a = attributes; a[0]; a += 2) attrs.emplace(a[0], a[1]);
        auto attr = [&](std::string_view key) -> const char* {
            auto it = attrs.find(key);
            return it == attrs.end() ? nullptr : it->second;
        };
        const std::string_view name = localName(rawName);
        Affine2D parent = stack.empty() ? Affine2D::identity() : stack.back();
        // Only the outermost svg element sets up the page; one nested in it just inherits.
        if (name == "svg" && stack.empty()) parent = rootTransform(attr("viewBox"), attr("width"), attr("height"));
        const char* transform = attr("transform");
        // The element's own transform acts before its parent's: scale(2) inside translate(10, 0)
        // takes (1, 0) to (2, 0) and then to (12, 0). The push comes before the early returns
        // below, as `end` pops for every element.
        stack.push_back(transform ? transformList(transform).then(parent) : parent);
        // A count rather than a flag, since containers can nest: a mask closing inside defs must
        // not bring the rest of the defs into view.
        if (isContainer(name)) ++hidden;
        if (hidden > 0) return;
        if (const char* display = attr("display"); display && std::string_view(display) == "none") return;
        shape(name, attr, stack.back());
    }

    void end(std::string_view rawName) {
        if (isContainer(localName(rawName))) --hidden;
        if (!stack.empty()) stack.pop_back();
    }

private:
    XML_Parser xml_;
    std::size_t most_;
    std::size_t elements_ = 0;
    std::vector<Affine2D> stack;
    int hidden = 0;

    void add(Item item) {
        const std::size_t drawn = item.path ? drawnElements(*item.path) : 1;
        // A path of nothing but a move makes no entity.
        if (drawn == 0) return;
        elements_ += drawn;
        result.items.push_back(std::move(item));
        // The item that passes the limit is still stored, and the flag tells the caller to refuse
        // the lot. Testing the flag keeps the stop from being asked for twice if expat still
        // delivers a callback after it.
        if (elements_ > most_ && !result.tooMany) {
            result.tooMany = true;
            XML_StopParser(xml_, XML_FALSE);
        }
    }

    Affine2D rootTransform(const char* viewBox, const char* width, const char* height) {
        const std::vector<double> box = viewBox ? PathData::numbers(viewBox) : std::vector<double>{};
        // Absent lengths are NaN, so they drop out of both tests below.
        const double w = (width ? rootLength(width) : std::nullopt).value_or(NAN);
        const double h = (height ? rootLength(height) : std::nullopt).value_or(NAN);
        // A viewport of no size shows nothing; reading on would collapse every shape to a point.
        if (w == 0 || h == 0 || (box.size() == 4 && (box[2] == 0 || box[3] == 0))) result.zeroViewport = true;
        // Without a usable viewBox one user unit is one pixel.
        if (box.size() != 4 || !(box[2] > 0) || !(box[3] > 0)) return Affine2D::scale(pixel, pixel);
        double k = pixel;
        // With both lengths known the smaller ratio wins, so the whole box fits: a viewBox of 100
        // by 50 in 200mm by 50mm gives ratios 2 and 1, and k is 1. With one length it alone
        // decides, and with none a unit stays a pixel.
        if (!std::isnan(w) && !std::isnan(h))
            k = std::fmin(w / box[2], h / box[3]);
        else if (!std::isnan(w))
            k = w / box[2];
        else if (!std::isnan(h))
            k = h / box[3];
        // The box's corner goes to the origin before scaling, so its offset is in user units as it
        // must be.
        return Affine2D::translation(-box[0], -box[1]).then(Affine2D::scale(k, k));
    }

    template <class Attr>
    void shape(std::string_view name, Attr&& attr, const Affine2D& transform) {
        auto length = [&](const char* key, double fallback) { return shapeLength(attr(key)).value_or(fallback); };
        auto addPath = [&](Path2D path) { add({std::move(path), std::nullopt, transform}); };
        if (name == "path") {
            // A path may use only what is left of the limit. The min keeps the unsigned
            // subtraction from wrapping once the count has passed it.
            if (const char* d = attr("d"))
                if (auto p = PathData::path(d, most_ - std::min(elements_, most_))) addPath(std::move(*p));
        } else if (name == "rect") {
            const double x = length("x", 0), y = length("y", 0);
            // A negative size counts by its amount, and the rectangle still extends from x and y
            // towards larger values.
            const double w = std::fabs(length("width", 0)), h = std::fabs(length("height", 0));
            if (w == 0 || h == 0) return;
            const std::optional<double> rxAttr = shapeLength(attr("rx")), ryAttr = shapeLength(attr("ry"));
            // A radius given alone serves for both: ry="3" gives 3 and 3. Clamping comes after the
            // copying, so rx="5" on a rectangle 8 wide and 20 high gives 4 and 5.
            double rx = rxAttr && *rxAttr >= 0 ? *rxAttr : ryAttr && *ryAttr > 0 ? *ryAttr : 0;
            double ry = ryAttr && *ryAttr >= 0 ? *ryAttr : rx;
            rx = std::fmin(rx, w / 2);
            ry = std::fmin(ry, h / 2);
            const Vec2 min{x, y}, max{x + w, y + h};
            addPath(rx > 0 && ry > 0 ? Path2D::roundedRectangle(min, max, rx, ry) : Path2D::rectangle(min, max));
        } else if (name == "circle") {
            const std::optional<double> r = shapeLength(attr("r"));
            // Written as a negated comparison so that zero and negative radii both draw nothing.
            if (!r || !(*r > 0)) return;
            add({std::nullopt, Item::Circle{{length("cx", 0), length("cy", 0)}, *r}, transform});
        } else if (name == "ellipse") {
            const std::optional<double> rx = shapeLength(attr("rx")), ry = shapeLength(attr("ry"));
            if (!rx || !ry || !(*rx > 0) || !(*ry > 0)) return;
            const Vec2 c{length("cx", 0), length("cy", 0)};
            addPath(Path2D::ellipse({c.x - *rx, c.y - *ry}, {c.x + *rx, c.y + *ry}));
        } else if (name == "line") {
            Path2D p;
            p.moveTo({length("x1", 0), length("y1", 0)});
            p.lineTo({length("x2", 0), length("y2", 0)});
            addPath(std::move(p));
        } else if (name == "polyline" || name == "polygon") {
            const char* points = attr("points");
            const std::vector<double> n = points ? PathData::numbers(points) : std::vector<double>{};
            // Fewer than two points make no line.
            if (n.size() < 4) return;
            Path2D p;
            p.moveTo({n[0], n[1]});
            // An odd number left at the end is ignored: "0 0 10 0 10" gives a single line to (10,
            // 0).
            for (size_t i = 2; i + 1 < n.size(); i += 2) p.lineTo({n[i], n[i + 1]});
            if (name == "polygon") p.close();
            addPath(std::move(p));
        }
    }
};

// Expat hands back the pointer set by `parse`, which is the Parser living on that function's
// stack.
void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    static_cast<Parser*>(user)->start(name, attributes);
}
void XMLCALL onEnd(void* user, const XML_Char* name) { static_cast<Parser*>(user)->end(name); }

} // namespace

Affine2D transformList(std::string_view text) {
    std::string broken;
    for (char c : text) {
        // A line break after each ")" splits the list into one function per piece.
        broken += c;
        if (c == ')') broken += '\n';
    }
    Affine2D running;
    size_t begin = 0;
    while (begin < broken.size()) {
        size_t end = broken.find('\n', begin);
        if (end == std::string::npos) end = broken.size();
        const std::string_view piece = std::string_view(broken).substr(begin, end - begin);
        begin = end + 1;
        const size_t open = piece.find('(');
        if (piece.empty() || open == std::string_view::npos) continue;
        // Commas may stand between functions, so they are trimmed off the name with the white
        // space.
        const std::string_view name = trimmed(piece.substr(0, open), " \t\n\r\f\v,");
        std::string_view args = piece.substr(open + 1);
        if (!args.empty()) args.remove_suffix(1);
        // The function written last acts first: in "translate(10,0) scale(2)" the point (1, 0)
        // goes to (2, 0) and then to (12, 0). One that cannot be read leaves the running map
        // unchanged.
        if (auto f = function(name, PathData::numbers(args))) running = f->then(running);
    }
    return running;
}

// A width or height of the root element in millimetres: "2in" gives 50.8, and both "96px" and a
// bare "96" give 25.4. A percentage is absent, as there is no outer size to take it from.
std::optional<double> rootLength(std::string_view text) {
    std::string_view v = trimmed(text);
    if (endsWith(v, "%")) return std::nullopt;
    static const std::pair<std::string_view, double> units[] = {{"mm", 1},         {"cm", 10},       {"in", 25.4},
                                                                {"pt", 25.4 / 72}, {"pc", 25.4 / 6}, {"px", pixel}};
    for (const auto& [unit, factor] : units)
        if (endsWith(v, unit)) {
            auto n = PathData::number(v.substr(0, v.size() - unit.size()));
            return n ? std::optional(*n * factor) : std::nullopt;
        }
    auto n = PathData::number(v);
    return n ? std::optional(*n * pixel) : std::nullopt;
}

// Counts closes as well as lines and curves, the same measure by which PathData::path applies its
// limit.
std::size_t drawnElements(const Path2D& path) {
    return std::size_t(
        std::ranges::count_if(path.elements, [](const Path2D::Element& e) { return e.kind != Path2D::Kind::move; }));
}

ParseResult parse(const std::uint8_t* data, std::size_t size, std::size_t most) {
    XML_Parser xml = XML_ParserCreate(nullptr);
    Parser parser(xml, most);
    XML_SetUserData(xml, &parser);
    XML_SetElementHandler(xml, onStart, onEnd);
    // No external DTD or entity is ever loaded: parameter entities are off and, without an
    // external-entity handler, expat does not fetch anything. Expansion of internal entities
    // (common in files from drawing programs) is bounded by expat's own amplification limits.
    XML_SetParamEntityParsing(xml, XML_PARAM_ENTITY_PARSING_NEVER);
    bool ok = true;
    // Expat takes an int length; a file that fits one goes in one call, as a token split over
    // calls (a path's long "d") is scanned again from its start at every call.
    constexpr std::size_t chunk = std::numeric_limits<int>::max();
    std::size_t offset = 0;
    // The body runs once even for no bytes, so expat sees the end of input and reports an empty
    // file as an error.
    do {
        const std::size_t n = std::min(chunk, size - offset);
        const bool last = offset + n == size;
        // A stop asked for in a callback also comes back as a failure here, so `ok` alone does not
        // mean the file is damaged.
        if (XML_Parse(xml, reinterpret_cast<const char*>(data) + offset, static_cast<int>(n), last) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        offset += n;
    } while (offset < size);
    XML_ParserFree(xml);
    // Thrown only after the expat parser has been freed, so cancelling does not leak it.
    if (parser.cancelled) throw TolvaKernel::Cancelled();
    parser.result.wellFormed = ok;
    return std::move(parser.result);
}

} // namespace TolvaCore::SVG
