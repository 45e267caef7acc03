/*
 * Turns a kind of hardware and a size name into the dimensions of the hole made for it, and
 * supplies the names and sizes to choose from. The kind picks a branch in apply, and the size name
 * is the key into the metric, insert or magnet table. The branch then writes table values plus
 * small allowances into the Hole, along with a copy of the fastener. The JSON form holds just the
 * kind and size name, not the dimensions, and the tables are constants built on first use.
 */
#include "core/document/Fastener.h"

#include "core/document/Hole.h"
#include "core/model/References.h"

#include <algorithm>
#include <cmath>

namespace TolvaCore {

namespace {

using Kind = Fastener::Kind;

struct KindRow {
    std::string_view word, title, defaultSize;
};

// The rows must stand in the order of Fastener::Kind, since row() uses the enum value as the
// index. Each default size should also be a name in the table that apply searches for that kind.
constexpr KindRow kindRows[] = {
    {"screw", "Screw through", "M3"},
    {"sockethead", "Socket head screw", "M3"},
    {"selftapping", "Self-tapping screw", "M3"},
    {"insert", "Heat-set insert", "M3 × 5.7"},
    {"nut", "Captive nut", "M3"},
    {"magnet", "Magnet", "6 × 2"},
};

const KindRow& row(Fastener::Kind kind) { return kindRows[static_cast<size_t>(kind)]; }

} // namespace

std::string_view word(Fastener::Kind kind) { return row(kind).word; }
std::string_view title(Fastener::Kind kind) { return row(kind).title; }
std::string_view defaultSize(Fastener::Kind kind) { return row(kind).defaultSize; }

// Insert and magnet names come straight from their tables. The literal lists below must hold keys
// of metric(), because apply uses the M3 row for a name it can't find.
std::vector<std::string> sizes(Fastener::Kind kind) {
    switch (kind) {
    case Fastener::Kind::insert: {
        std::vector<std::string> names;
        for (const auto& insert : Fastener::inserts()) names.emplace_back(insert.name);
        return names;
    }
    case Fastener::Kind::magnet: {
        std::vector<std::string> names;
        for (const auto& magnet : Fastener::magnets()) names.emplace_back(magnet.name);
        return names;
    }
    case Fastener::Kind::selfTapping: return {"M2", "M2.5", "M3", "M4", "M5"};
    default: return {"M2", "M2.5", "M3", "M4", "M5", "M6", "M8"};
    }
}

// Only an absent size gets the default; an empty string that is passed in is kept as it is.
Fastener Fastener::make(Kind kind, std::optional<std::string> size) {
    return {kind, size ? std::move(*size) : std::string(defaultSize(kind))};
}

std::string Fastener::title() const { return std::string(TolvaCore::title(kind)) + " " + size; }

// Fields that a branch does not set keep their old values: a simple screw hole, for example,
// leaves the counterbore sizes and the depth alone.
void Fastener::apply(Hole& hole) const {
    // Rounds sums to 0.01 mm so that floating-point residue does not end up in the hole's
    // dimensions.
    const auto hundredths = [](double value) { return std::round(value * 100) / 100; };
    const auto found = metric().find(size);
    // Insert and magnet names such as "M3 × 5.7" are not keys here, so m is the M3 row for them
    // too, but their branches don't read it.
    const Metric& m = found != metric().end() ? found->second : metric().at("M3");
    hole.fastener = *this;
    switch (kind) {
    case Kind::screw:
        hole.kind = Hole::Kind::simple;
        hole.diameter = m.d;
        hole.fit = Fit::slide;
        hole.throughAll = true;
        break;
    case Kind::socketHead:
        hole.kind = Hole::Kind::counterbore;
        hole.diameter = m.d;
        hole.counterDiameter = m.head;
        // For M3 this is 3.0 + 0.2 = 3.2 mm, a little deeper than the head is high.
        hole.counterDepth = hundredths(m.headHeight + 0.2);
        hole.fit = Fit::slide;
        hole.throughAll = true;
        break;
    case Kind::selfTapping:
        hole.kind = Hole::Kind::simple;
        hole.diameter = m.pilot;
        // Three diameters is the least depth, and a deeper hole is kept: for M3, a depth of 5
        // becomes 9 while 12 stays 12.
        if (hole.depth <= 3 * m.d) hole.depth = 3 * m.d;
        hole.fit = Fit::exact;
        hole.throughAll = false;
        break;
    case Kind::nut:
        hole.kind = Hole::Kind::nutTrap;
        hole.diameter = m.d;
        hole.counterDiameter = m.flats;
        hole.counterDepth = hundredths(m.nutHeight + 0.3);
        hole.fit = Fit::tight;
        hole.throughAll = true;
        break;
    case Kind::insert: {
        const auto& rows = inserts();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const Insert& r) { return r.name == size; });
        hole.kind = Hole::Kind::simple;
        // The fallbacks 4 and 6.7 are what the default "M3 × 5.7" gives: a 4 mm bore and 5.7 + 1
        // mm of depth.
        hole.diameter = row != rows.end() ? row->hole : 4;
        hole.depth = row != rows.end() ? hundredths(row->length + 1) : 6.7;
        hole.tipAngle = 180;
        hole.fit = Fit::exact;
        hole.throughAll = false;
        break;
    }
    case Kind::magnet: {
        const auto& rows = magnets();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const Magnet& r) { return r.name == size; });
        hole.kind = Hole::Kind::simple;
        hole.diameter = row != rows.end() ? row->d : 6;
        hole.depth = row != rows.end() ? hundredths(row->t + 0.1) : 2.1;
        hole.tipAngle = 180;
        hole.fit = Fit::press;
        hole.throughAll = false;
        break;
    }
    }
}

// Values are assigned by position in the order of Metric's fields: d, head, headHeight, flats,
// nutHeight, pilot. Moving a field there without moving the columns here would still compile.
const std::map<std::string, Fastener::Metric, std::less<>>& Fastener::metric() {
    static const std::map<std::string, Metric, std::less<>> table{
        {"M2", {2.0, 3.8, 2.0, 4.0, 1.6, 1.6}},   {"M2.5", {2.5, 4.5, 2.5, 5.0, 2.0, 2.0}},
        {"M3", {3.0, 5.5, 3.0, 5.5, 2.4, 2.5}},   {"M4", {4.0, 7.0, 4.0, 7.0, 3.2, 3.3}},
        {"M5", {5.0, 8.5, 5.0, 8.0, 4.7, 4.2}},   {"M6", {6.0, 10.0, 6.0, 10.0, 5.2, 5.0}},
        {"M8", {8.0, 13.0, 8.0, 13.0, 6.8, 6.7}},
    };
    return table;
}

// Names are compared exactly, including the × sign and its spaces, and a saved fastener refers to
// its row by this name.
const std::vector<Fastener::Insert>& Fastener::inserts() {
    static const std::vector<Insert> table{
        {"M2 × 3", 3.2, 3.0},   {"M2.5 × 4", 3.6, 4.0}, {"M3 × 3", 4.0, 3.0},   {"M3 × 4", 4.0, 4.0},
        {"M3 × 5.7", 4.0, 5.7}, {"M4 × 8.1", 5.6, 8.1}, {"M5 × 9.5", 6.4, 9.5}, {"M6 × 12.7", 8.0, 12.7},
    };
    return table;
}

Json toJSON(const Fastener& fastener) {
    Json json = Json::object();
    json["kind"] = toJSON(fastener.kind);
    json["size"] = toJSON(fastener.size);
    return json;
}

Fastener fromJSON(const Json& json, Fastener*) { return {field<Kind>(json, "kind"), field<std::string>(json, "size")}; }

} // namespace TolvaCore

// Covers both fields that operator== compares, so equal fasteners hash alike.
size_t std::hash<TolvaCore::Fastener>::operator()(const TolvaCore::Fastener& fastener) const noexcept {
    size_t seed = std::hash<std::string_view>{}(TolvaCore::rawValue(fastener.kind));
    TolvaCore::hashCombine(seed, std::hash<std::string>{}(fastener.size));
    return seed;
}
