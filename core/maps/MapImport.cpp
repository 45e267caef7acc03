/*
 * Writes the map step's settings to JSON and reads them back, and supplies titles and ready-made
 * records. A plain struct becomes an object with one key per field; a variant becomes an object
 * whose case key names the alternative, with an unnamed payload under `_0`. The readers take an
 * unused pointer as second parameter, which only selects the overload for the wanted type. The
 * pair for `MapImport` calls the smaller ones field by field, so each key string must be the same
 * in a writer and its reader.
 */
#include "core/maps/MapImport.h"

#include <algorithm>
#include <charconv>

namespace TolvaCore {

using Source = MapImport::Source;
using Ramp = MapImport::ColourScale::Ramp;
using Values = MapImport::Values;
using Height = MapImport::Height;
using Outline = MapImport::Outline;

namespace {

// Reads the one case key of `json` and hands its payload object to `read`.
template <class T, class Read>
T readCase(const Json& json, std::initializer_list<std::string_view> cases, Read read) {
    // The readers below test for all cases but one and take the last return as the rest. A case
    // added to a list without its own test would therefore be read as that last one. Cases without
    // fields go through `expectObject` too.
    const std::string key = caseKey(json, cases);
    const Json& payload = json[key];
    return inKey(key, [&]() -> T {
        expectObject(payload);
        return read(key, payload);
    });
}

// JSON keys are strings, so level 3 at height 25.5 is stored as 25.5 under the key "3"; the reader
// below turns the key back into a number.
Json toJSON(const std::map<int64_t, double>& levels) {
    Json json = Json::object();
    // The qualifier is needed: inside this function the bare name finds only the overload for
    // maps, which hides the one for numbers.
    for (const auto& [index, height] : levels) json[std::to_string(index)] = TolvaCore::toJSON(height);
    return json;
}

// Contour heights by level number, as a type of its own so that `field` finds this reader.
struct Levels {
    std::map<int64_t, double> byIndex;
};

Levels fromJSON(const Json& json, Levels*) {
    expectObject(json);
    Levels levels;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        int64_t index = 0;
        // `from_chars` stops at the first character it can't use, so the end is compared as well:
        // "-2" passes, while "12a", "1.5" and "+3" fail, as does a number too large for 64 bits.
        const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), index);
        if (key.empty() || error != std::errc() || end != key.data() + key.size())
            throw JsonError::atKey(key, "A contour level must be keyed by a whole number.");
        // Keys such as "1" and "01" give the same index, and the one read later replaces the
        // other.
        levels.byIndex[index] = inKey(key, [&] { return decode<double>(it.value()); });
    }
    return levels;
}

} // namespace

MapImport MapImport::make(std::string name, Source source, Values values) {
    MapImport record;
    record.name = std::move(name);
    record.source = std::move(source);
    record.values = std::move(values);
    return record;
}

// Scales the settings with the width: 200 gives a relief of 20 mm and a spacing of 0.5, so about
// 400 steps across. Widths under 100 stay at spacing 0.25. Depth is left unset, which
// `generatedGrid` takes as equal to the width.
MapImport MapImport::generated(uint32_t seed, double width) {
    MapImport record =
        make("Clouds " + std::to_string(seed),
             {Source::Generated{NoiseSettings::make({NoiseSettings::Generator::Clouds{}}, seed, width * 0.25)}},
             {Values::Data{}});
    record.width = width;
    record.height = {Height::Range{width / 10}};
    record.spacing = std::max(width / 400, 0.25);
    return record;
}

std::string_view title(const Values& values) {
    if (const auto* grey = std::get_if<Values::Grey>(&values.value)) return grey->inverted ? "Grey, inverted" : "Grey";
    // The colour scale is what remains once grey and data are ruled out, so a new kind of value
    // would take its title.
    return values.is<Values::Data>() ? "Data" : "Colour scale";
}

std::string_view title(const Outline& outline) {
    // Indexed by the variant's position, so the order must follow the alternatives of
    // `Outline::value`; a new alternative needs its title at the same place.
    constexpr std::string_view titles[] = {"Rectangle", "Circle", "Where there is data", "Sketch profile", "The face"};
    return titles[outline.value.index()];
}

Json toJSON(const Source& source) {
    if (const auto* s = std::get_if<Source::File>(&source.value)) return caseObject("file", {{"_0", toJSON(s->name)}});
    if (const auto* s = std::get_if<Source::Generated>(&source.value))
        return caseObject("generated", {{"_0", toJSON(s->noise)}});
    // Contours are what remains after the two tests. An alternative added without a branch of its
    // own would make `std::get` throw `std::bad_variant_access`.
    return caseObject("contours", {{"_0", toJSON(std::get<Source::Contours>(source.value).name)}});
}

Source fromJSON(const Json& json, Source*) {
    return readCase<Source>(json, {"file", "generated", "contours"},
                            [](const std::string& key, const Json& p) -> Source {
                                if (key == "file") return {Source::File{field<std::string>(p, "_0")}};
                                if (key == "generated") return {Source::Generated{field<NoiseSettings>(p, "_0")}};
                                return {Source::Contours{field<std::string>(p, "_0")}};
                            });
}

// A legend has two ends of the same type, told apart by the keys `from` and `to`; a preset is a
// single value and uses `_0`.
Json toJSON(const Ramp& ramp) {
    if (const auto* r = std::get_if<Ramp::Legend>(&ramp.value))
        return caseObject("legend", {{"from", toJSON(r->from)}, {"to", toJSON(r->to)}});
    return caseObject("preset", {{"_0", toJSON(std::get<Ramp::Preset>(ramp.value).name)}});
}

Ramp fromJSON(const Json& json, Ramp*) {
    return readCase<Ramp>(json, {"legend", "preset"}, [](const std::string& key, const Json& p) -> Ramp {
        if (key == "legend")
            return {Ramp::Legend{field<TolvaKernel::Vec2>(p, "from"), field<TolvaKernel::Vec2>(p, "to")}};
        return {Ramp::Preset{field<std::string>(p, "_0")}};
    });
}

Json toJSON(const MapImport::ColourScale& scale) {
    return {{"ramp", toJSON(scale.ramp)},
            {"low", toJSON(scale.low)},
            {"high", toJSON(scale.high)},
            {"stepped", toJSON(scale.stepped)},
            {"tolerance", toJSON(scale.tolerance)}};
}

MapImport::ColourScale fromJSON(const Json& json, MapImport::ColourScale*) {
    // The values are placed by position and must follow the order of the struct's fields. `low`
    // and `high` are both doubles, so swapping them would compile and reverse the scale.
    return {field<Ramp>(json, "ramp"), field<double>(json, "low"), field<double>(json, "high"),
            field<bool>(json, "stepped"), field<double>(json, "tolerance")};
}

Json toJSON(const Values& values) {
    if (const auto* v = std::get_if<Values::Grey>(&values.value))
        return caseObject("grey", {{"inverted", toJSON(v->inverted)}});
    if (const auto* v = std::get_if<Values::Scale>(&values.value))
        return caseObject("colourScale", {{"_0", toJSON(v->scale)}});
    return caseObject("data");
}

Values fromJSON(const Json& json, Values*) {
    return readCase<Values>(json, {"grey", "data", "colourScale"}, [](const std::string& key, const Json& p) -> Values {
        if (key == "grey") return {Values::Grey{field<bool>(p, "inverted")}};
        if (key == "colourScale") return {Values::Scale{field<MapImport::ColourScale>(p, "_0")}};
        return {Values::Data{}};
    });
}

// Both cases carry a bare double, so only the case key tells mm from a factor: 10 under `range` is
// 10 mm, under `exaggeration` it is tenfold.
Json toJSON(const Height& height) {
    if (const auto* h = std::get_if<Height::Range>(&height.value))
        return caseObject("range", {{"_0", toJSON(h->millimetres)}});
    return caseObject("exaggeration", {{"_0", toJSON(std::get<Height::Exaggeration>(height.value).factor)}});
}

Height fromJSON(const Json& json, Height*) {
    return readCase<Height>(json, {"range", "exaggeration"}, [](const std::string& key, const Json& p) -> Height {
        if (key == "range") return {Height::Range{field<double>(p, "_0")}};
        return {Height::Exaggeration{field<double>(p, "_0")}};
    });
}

Json toJSON(const Outline& outline) {
    if (const auto* o = std::get_if<Outline::Profile>(&outline.value))
        return caseObject("profile", {{"_0", toJSON(o->profile)}});
    // The `profile` entry is not read, as that case has returned above, but it holds the place:
    // without it `face`, at index 4, would lie past the end.
    constexpr std::string_view names[] = {"rectangle", "circle", "data", "profile", "face"};
    return caseObject(names[outline.value.index()]);
}

Outline fromJSON(const Json& json, Outline*) {
    return readCase<Outline>(json, {"rectangle", "circle", "data", "profile", "face"},
                             [](const std::string& key, const Json& p) -> Outline {
                                 if (key == "profile") return {Outline::Profile{field<ProfileRef>(p, "_0")}};
                                 if (key == "rectangle") return {Outline::Rectangle{}};
                                 if (key == "circle") return {Outline::Circle{}};
                                 if (key == "data") return {Outline::Data{}};
                                 return {Outline::Face{}};
                             });
}

Json toJSON(const MapImport::NoiseMix& mix) { return {{"noise", toJSON(mix.noise)}, {"amount", toJSON(mix.amount)}}; }

MapImport::NoiseMix fromJSON(const Json& json, MapImport::NoiseMix*) {
    return {field<NoiseSettings>(json, "noise"), field<double>(json, "amount")};
}

// The corners are stored as given, in either order; `fileGrid` sorts them when the step is built.
Json toJSON(const MapImport::Crop& crop) { return {{"from", toJSON(crop.from)}, {"to", toJSON(crop.to)}}; }

MapImport::Crop fromJSON(const Json& json, MapImport::Crop*) {
    return {field<TolvaKernel::Vec2>(json, "from"), field<TolvaKernel::Vec2>(json, "to")};
}

// Required values are assigned directly and the eight optional ones go through `putOptional`. A
// new member needs a line here and one in the reader, and a choice between the two kinds: read
// with `field`, it becomes a key the JSON must have.
Json toJSON(const MapImport& r) {
    Json json = Json::object();
    json["name"] = toJSON(r.name);
    json["source"] = toJSON(r.source);
    putOptional(json, "addNoise", r.addNoise);
    putOptional(json, "crop", r.crop);
    json["values"] = toJSON(r.values);
    putOptional(json, "noDataValue", r.noDataValue);
    putOptional(json, "floor", r.floor);
    putOptional(json, "clampTop", r.clampTop);
    json["smoothing"] = toJSON(r.smoothing);
    json["invert"] = toJSON(r.invert);
    json["plane"] = toJSON(r.plane);
    json["position"] = toJSON(r.position);
    json["width"] = toJSON(r.width);
    putOptional(json, "depth", r.depth);
    putOptional(json, "scale", r.scale);
    json["longitudeCorrection"] = toJSON(r.longitudeCorrection);
    json["height"] = toJSON(r.height);
    json["spacing"] = toJSON(r.spacing);
    json["body"] = toJSON(r.body);
    json["shape"] = toJSON(r.shape);
    json["mode"] = toJSON(r.mode);
    putOptional(json, "target", r.target);
    json["contourInterval"] = toJSON(r.contourInterval);
    json["contourLevels"] = toJSON(r.contourLevels);
    json["terraces"] = toJSON(r.terraces);
    return json;
}

MapImport fromJSON(const Json& json, MapImport*) {
    MapImport r;
    r.name = field<std::string>(json, "name");
    r.source = field<Source>(json, "source");
    r.addNoise = optionalField<MapImport::NoiseMix>(json, "addNoise");
    r.crop = optionalField<MapImport::Crop>(json, "crop");
    r.values = field<Values>(json, "values");
    r.noDataValue = optionalField<double>(json, "noDataValue");
    // An absent floor differs from a floor of 0: the first leaves the values alone, the second
    // makes `adjust` raise negative ones to 0.
    r.floor = optionalField<double>(json, "floor");
    r.clampTop = optionalField<double>(json, "clampTop");
    r.smoothing = field<double>(json, "smoothing");
    r.invert = field<bool>(json, "invert");
    r.plane = field<PlaneRef>(json, "plane");
    r.position = field<TolvaKernel::Vec2>(json, "position");
    r.width = field<double>(json, "width");
    r.depth = optionalField<double>(json, "depth");
    // With a scale above 0, a georeferenced file takes its size from the ground it covers, and
    // `width` no longer sets it.
    r.scale = optionalField<double>(json, "scale");
    r.longitudeCorrection = field<bool>(json, "longitudeCorrection");
    r.height = field<Height>(json, "height");
    r.spacing = field<double>(json, "spacing");
    r.body = field<SurfaceBodyMode>(json, "body");
    r.shape = field<Outline>(json, "shape");
    r.mode = field<ResultMode>(json, "mode");
    r.target = optionalField<UUID>(json, "target");
    r.contourInterval = field<double>(json, "contourInterval");
    // Read through the wrapper and unwrapped at once, as the record keeps the plain map. The
    // writer needs no wrapper, because the overload for maps takes the member directly.
    r.contourLevels = field<Levels>(json, "contourLevels").byIndex;
    r.terraces = field<bool>(json, "terraces");
    return r;
}

} // namespace TolvaCore
