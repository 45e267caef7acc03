/*
 * Turns named, optionally coloured solids into the text of one exchange file, appended line by
 * line to a shared Output. record gives each instance the next number and returns its reference,
 * so what is referred to is written before what refers to it. point and direction keep their
 * references in tables for reuse, and solid adds faces and edges through the same helpers. The
 * streaming write drives it all: header, context instances, each item's product and shapes, one
 * list of the coloured solids, closing lines. Full pieces go to the sink on the way and the rest
 * at the end.
 */
#include "kernel/step/StepWriter.h"

#include "kernel/core/KernelError.h"
#include "kernel/core/Shape.h"
#include "kernel/step/StepWriterInternal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

namespace TolvaKernel::StepWriter {
namespace {

// The application context, units and uncertainty every file starts with, always #1 to #9.
constexpr const char* contextInstances[] = {
    "APPLICATION_CONTEXT('core data for automotive mechanical design processes')",
    "APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#1)",
    "( LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.) )",
    "( NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.) )",
    "( NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT() )",
    "UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-06),#3,'distance_accuracy_value','confusion accuracy')",
    "( GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#6)) "
    "GLOBAL_UNIT_ASSIGNED_CONTEXT((#3,#4,#5)) REPRESENTATION_CONTEXT('Context #1','3D Context with UNIT and "
    "UNCERTAINTY') )",
    "PRODUCT_CONTEXT('',#1,'mechanical')",
    "PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design')",
};
// The seventh entry above. This number, those inside the entries, and the #8 and #9 in write all
// depend on the array's order, so a new entry anywhere but at the end shifts them.
constexpr const char* geometryContext = "#7";
// The text handed to a sink at a time: a facet file runs to a hundred megabytes, and held whole
// its fresh pages cost more than the formatting; a piece this size is written over and over.
constexpr std::size_t sinkPieceBytes = std::size_t(1) << 20;
constexpr char32_t replacementCharacter = 0xFFFD;

// The next Unicode scalar of UTF-8 text at `i`, advancing past it. A malformed sequence (stray or
// missing continuation byte, overlong form, surrogate, beyond U+10FFFF) reads as U+FFFD and
// advances one byte.
char32_t nextScalar(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // A stray continuation byte (0x80 to 0xBF) and a lead from 0xF8 up both get 0 here, which
    // makes them invalid below. For C3 A9, extra is 1, the lead keeps 3, and 3 << 6 | 0x29 gives
    // U+00E9.
    const int extra = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t scalar = lead & (0x3F >> extra);
    bool valid = extra > 0 && i + extra < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        if ((byte & 0xC0) != 0x80) valid = false;
        scalar = scalar << 6 | (byte & 0x3F);
    }
    // The least scalar that needs each number of continuation bytes; C0 80 decodes to 0, below
    // 0x80, and is rejected as overlong.
    constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (!valid || scalar < smallest[extra] || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
        // Only the lead is skipped, so the bytes after it are read afresh: a text ending in the
        // cut-off E2 82 gives two replacement characters.
        ++i;
        return replacementCharacter;
    }
    i += std::size_t(extra) + 1;
    return scalar;
}

void appendHexUnit(std::string& out, std::uint16_t unit) {
    constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
}

// The eight instances that colour one solid; returns the STYLED_ITEM.
std::string colourChain(Output& out, const Vec3f& colour, const std::string& solid) {
    // The number texts are temporaries that live until the end of this statement, long enough for
    // the views record reads. Widening a float shows its rounding: 0.1f is written as
    // 0.100000001490116.
    const std::string rgb = record(out, {"COLOUR_RGB('',", formatNumber(double(colour.x)), ",",
                                         formatNumber(double(colour.y)), ",", formatNumber(double(colour.z)), ")"});
    const std::string fillColour = record(out, {"FILL_AREA_STYLE_COLOUR('',", rgb, ")"});
    const std::string fill = record(out, {"FILL_AREA_STYLE('',(", fillColour, "))"});
    const std::string area = record(out, {"SURFACE_STYLE_FILL_AREA(", fill, ")"});
    const std::string side = record(out, {"SURFACE_SIDE_STYLE('',(", area, "))"});
    const std::string usage = record(out, {"SURFACE_STYLE_USAGE(.BOTH.,", side, ")"});
    const std::string assignment = record(out, {"PRESENTATION_STYLE_ASSIGNMENT((", usage, "))"});
    return record(out, {"STYLED_ITEM('color',(", assignment, "),", solid, ")"});
}

// The current UTC time as an internet date-time with whole seconds.
std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    // Only numeric fields: the result does not depend on the locale.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(text, length);
}

} // namespace

// An empty list gives an empty text. The comma depends on the text so far, not on the position, so
// parts are expected not to be empty.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += ',';
        text += part;
    }
    return text;
}

NumberText formatNumber(double value) {
    NumberText out;
    // Negative zero compares equal to 0 too, so both signs give the same text, matching the tables
    // that treat them as one coordinate.
    if (value == 0) {
        out.text[0] = '0';
        out.text[1] = '.';
        out.size = 2;
        return out;
    }
    // to_chars with a precision formats exactly as printf's "%.15g" in the C locale. One byte is
    // kept for the point that may have to go in.
    char* const begin = out.text;
    char* end = std::to_chars(begin, begin + sizeof out.text - 1, value, std::chars_format::general, 15).ptr;
    for (char* c = begin; c != end; ++c)
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
    // The point goes before the exponent, or at the end when there is none, because find then
    // returns end: 100 becomes 100. and 1E+20 becomes 1.E+20.
    if (std::find(begin, end, '.') == end) {
        char* const exponent = std::find(begin, end, 'E');
        // Source and target overlap one byte apart, so the copy has to run from the back.
        std::copy_backward(exponent, end, end + 1);
        *exponent = '.';
        ++end;
    }
    out.size = std::size_t(end - begin);
    return out;
}

std::string number(double value) { return std::string(formatNumber(value)); }

std::string string(std::string_view text) {
    std::string out = "'";
    std::vector<std::uint16_t> units;
    // Closes the pending run of UTF-16 units as one group. It must run before a printable
    // character is added, or the order of the text would change; é followed by x gives
    // \X2\00E9\X0\x.
    const auto flush = [&] {
        if (units.empty()) return;
        out += "\\X2\\";
        for (std::uint16_t unit : units) appendHexUnit(out, unit);
        out += "\\X0\\";
        units.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const char32_t scalar = nextScalar(text, i);
        if (scalar >= 0x20 && scalar <= 0x7E) {
            flush();
            out += char(scalar);
            if (scalar == '\'' || scalar == '\\') out += char(scalar);
        } else if (scalar < 0x10000) {
            units.push_back(std::uint16_t(scalar));
        } else {
            // Beyond 16 bits the scalar becomes a surrogate pair: U+1F600 has offset 0xF600,
            // giving D83D and DE00.
            const char32_t offset = scalar - 0x10000;
            units.push_back(std::uint16_t(0xD800 + (offset >> 10)));
            units.push_back(std::uint16_t(0xDC00 + (offset & 0x3FF)));
        }
    }
    // A text that ends in non-printable or non-ASCII characters still has its last run pending.
    flush();
    return out + "'";
}

std::string record(Output& out, std::initializer_list<std::string_view> parts) {
    std::string reference = "#";
    reference += std::to_string(++out.count);
    out.records += reference;
    out.records += " = ";
    for (std::string_view part : parts) out.records += part;
    out.records += ";\n";
    // Checked only after a whole record, so a piece never ends inside a line. The sink sees a view
    // of the buffer that is cleared next, so it must use or copy the text before it returns.
    if (out.sink && out.records.size() >= sinkPieceBytes) {
        (*out.sink)(out.records);
        out.records.clear();
    }
    return reference;
}

std::string point(Output& out, const Vec3& p) {
    if (const auto found = out.pointIDs.find(p); found != out.pointIDs.end()) return found->second;
    const std::string reference =
        record(out, {"CARTESIAN_POINT('',(", formatNumber(p.x), ",", formatNumber(p.y), ",", formatNumber(p.z), "))"});
    out.pointIDs.emplace(p, reference);
    return reference;
}

// The table is keyed by the unit vector, so (0,0,2) and (0,0,4) share one instance, while opposite
// directions stay apart. v must not have zero length: the division would make its components NaN.
std::string direction(Output& out, const Vec3& v) {
    const Vec3 unit = v * (1 / std::sqrt(dot(v, v)));
    if (const auto found = out.directionIDs.find(unit); found != out.directionIDs.end()) return found->second;
    const std::string reference = record(
        out, {"DIRECTION('',(", formatNumber(unit.x), ",", formatNumber(unit.y), ",", formatNumber(unit.z), "))"});
    out.directionIDs.emplace(unit, reference);
    return reference;
}

// The two directions are normalised but not made perpendicular to each other; that is left to the
// caller.
std::string placement(Output& out, const Vec3& origin, const Vec3& axis, const Vec3& refDirection) {
    const std::string at = point(out, origin);
    const std::string z = direction(out, axis);
    const std::string x = direction(out, refDirection);
    return record(out, {"AXIS2_PLACEMENT_3D('',", at, ",", z, ",", x, ")"});
}

// Looks only at points that triangles use, so a non-finite point no triangle refers to does not
// stop the export.
void requireFinitePoints(const Body& body) {
    for (std::uint32_t index : body.tris)
        if (!isFinite(body.points[index]))
            throw KernelError(KernelError::Kind::input,
                              "A solid with a point that is not a finite number cannot be written to STEP.");
}

std::string write(const std::vector<Item>& items) {
    std::string text;
    write(items, [&](std::string_view piece) { text += piece; });
    return text;
}

// If an item throws, the pieces already handed over stay with the sink, so the caller has to
// discard that partial text.
void write(const std::vector<Item>& items, const std::function<void(std::string_view)>& sink) {
    Output out;
    out.sink = &sink;
    // Room for a full piece plus the record that crosses the limit, so the buffer does not grow
    // unless one record is longer than a piece.
    out.records.reserve(2 * sinkPieceBytes);
    std::size_t triangles = 0;
    for (const Item& item : items) triangles += item.body.triangleCount();
    // About one point per two triangles and three directions per triangle (a facet's normal and
    // its edges'): the tables never grow by rehashing.
    out.pointIDs.reserve(triangles / 2);
    out.directionIDs.reserve(3 * triangles);
    // Appended directly rather than through record, so the header takes no instance numbers.
    out.records += "ISO-10303-21;\n"
                   "HEADER;\n"
                   "FILE_DESCRIPTION(('Quarvel model'),'2;1');\n"
                   "FILE_NAME('model.step','";
    out.records += utcNow();
    out.records += "',(''),(''),'Quarvel','Quarvel','');\n"
                   "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\n"
                   "ENDSEC;\n"
                   "DATA;\n";
    // Has to precede every other record: the count is still 0, so these take their fixed numbers
    // and the first item's PRODUCT becomes #10.
    for (const char* text : contextInstances) record(out, {text});
    std::vector<std::string> styledItems;
    for (const Item& item : items) {
        // Already quoted and escaped, so it goes into the records below without quotes of its own.
        const std::string name = string(item.name);
        const std::string product = record(out, {"PRODUCT(", name, ",", name, ",'',(#8))"});
        record(out, {"PRODUCT_RELATED_PRODUCT_CATEGORY('part',$,(", product, "))"});
        const std::string formation = record(out, {"PRODUCT_DEFINITION_FORMATION('','',", product, ")"});
        const std::string definition = record(out, {"PRODUCT_DEFINITION('design','',", formation, ",#9)"});
        const std::string shapeDefinition = record(out, {"PRODUCT_DEFINITION_SHAPE('','',", definition, ")"});
        // The first item writes the origin and both directions; later items find them in the
        // tables and add only a new placement.
        std::vector<std::string> representationItems{placement(out, {0, 0, 0}, {0, 0, 1}, {1, 0, 0})};
        requireFinitePoints(item.body); // before the volumes it would make NaN
        const Shape shape(item.body);
        if (shape.solidCount() < 1) throw KernelError(KernelError::Kind::input, "Only solids can be written to STEP");
        // An item with two solids stays one product: its representation lists the placement and
        // two breps, and a colour gives each brep its own style chain.
        for (const ShapeRef& part : shape.solids()) {
            const std::string brep = solid(out, part->body());
            representationItems.push_back(brep);
            if (item.color) styledItems.push_back(colourChain(out, *item.color, brep));
        }
        const std::string representation = record(out, {"ADVANCED_BREP_SHAPE_REPRESENTATION(", name, ",(",
                                                        joined(representationItems), "),", geometryContext, ")"});
        record(out, {"SHAPE_DEFINITION_REPRESENTATION(", shapeDefinition, ",", representation, ")"});
    }
    // Skipped when no item has a colour, since the list would be empty.
    if (!styledItems.empty())
        record(out, {"MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION('',(", joined(styledItems), "),",
                     geometryContext, ")"});

    out.records += "ENDSEC;\nEND-ISO-10303-21;\n";
    // Hands over what is left since the last full piece; the closing lines were just added, so it
    // is never empty, even without items.
    sink(out.records);
}

} // namespace TolvaKernel::StepWriter
