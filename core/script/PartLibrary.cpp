/*
 * Supplies a fixed catalogue of script-based parts and answers id lookups and text searches on it.
 * Per-group tables are joined once into a static vector that lives as long as the program, and
 * lookups hand out copies from it. A part owns its script text, and both the card line and the
 * search read the description out of that text on every call, so editing a script's first comment
 * changes what users see and find. A user's file goes through the same type but is not added to
 * the catalogue. Equality and hash cover the same fields.
 */
#include "core/script/PartLibrary.h"

#include "core/foundation/Unicode.h"
#include "core/script/PartScriptsInternal.h"
#include "core/script/ScriptParameters.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <functional>

namespace TolvaCore {

namespace {

// The result is a view into the caller's text, so that text must outlive it. With blanks of a
// space and a tab, "  ab " has its first kept character at 2 and its last at 3, which gives a
// length of 2.
std::string_view trimmed(std::string_view text, std::string_view blanks) {
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // The early return has ruled out text made of blanks alone, so the second search finds a
    // character and the length is at least 1.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

constexpr std::string_view spacesAndTabs = " \t";

// The first character in upper case, the rest as it is.
std::string capitalised(std::string_view text) {
    if (text.empty()) return {};
    int32_t at = 0;
    UChar32 c = 0;
    // Reads one whole code point and moves `at` past its bytes, so a two-byte letter leaves `at`
    // at 2. Ill-formed UTF-8 gives a negative value, and the text then goes back unchanged.
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, int32_t(text.size()), c);
    if (c < 0) return std::string(text);
    char upper[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool failed = false;
    // The capital may take a different number of bytes than the small letter, so it is encoded
    // into its own buffer and the rest of the text is appended from `at`. The mapping is one
    // character to one, so a letter such as "ß" stays as it is.
    U8_APPEND(reinterpret_cast<uint8_t*>(upper), length, U8_MAX_LENGTH, u_toupper(c), failed);
    if (failed) return std::string(text);
    return std::string(upper, size_t(length)) + std::string(text.substr(size_t(at)));
}

} // namespace

// A linear search of the eight-row table. The returned view points at static text, so it stays
// valid; a value outside the table gives an empty view.
std::string_view LibraryPart::groupName(Group group) {
    for (const auto& [item, name] : groups)
        if (item == group) return name;
    return {};
}

// The comparison is exact, letter case included: "Home" is found, "home" is not.
std::optional<LibraryPart::Group> LibraryPart::groupNamed(std::string_view name) {
    for (const auto& [item, itemName] : groups)
        if (itemName == name) return item;
    return std::nullopt;
}

std::string LibraryPart::summary() const {
    const std::string description = ScriptParameters::description(source);
    // Just the first colon can end the title; later ones stay part of the summary.
    const size_t colon = description.find(':');
    if (colon == std::string::npos) return description;
    // The view points into the local `description`, which therefore has to stay alive and
    // unchanged until the return. For a part titled "Fit test", the description "Fit test: five
    // holes" has the head "Fit test", so the card shows "Five holes".
    const std::string_view head = trimmed(std::string_view(description).substr(0, colon), spacesAndTabs);
    if (Unicode::lowercased(head) != Unicode::lowercased(title)) return description;
    return capitalised(trimmed(std::string_view(description).substr(colon + 1), spacesAndTabs));
}

bool LibraryPart::matches(std::string_view search) const {
    // The search text is taken as one phrase, inner spaces included: "spur gear" finds that title,
    // while "gear spur" does not.
    const std::string wanted = Unicode::lowercased(trimmed(search, spacesAndTabs));
    if (wanted.empty()) return true;
    const auto holds = [&](std::string_view text) {
        // Matches anywhere inside a word, so "ear" finds "gear".
        return Unicode::lowercased(text).find(wanted) != std::string::npos;
    };
    // Title and group are tried before the summary, which has to be read out of the script again
    // for each call.
    return holds(title) || holds(groupName(group)) || holds(summary()) ||
           std::any_of(keywords.begin(), keywords.end(), holds);
}

namespace PartLibrary {

namespace {

using Group = LibraryPart::Group;

// One table of parts, made once.
std::vector<LibraryPart> storage() {
    // The script constants are views; the explicit string makes a copy that the part owns, as do
    // the other tables here.
    return {
        {"stackable-box",
         "Stackable box",
         Group::storage,
         "square.stack.3d.up",
         {"bin", "crate", "storage", "stack", "organizer"},
         std::string(PartScripts::stackableBox)},
        {"drawer-tray",
         "Drawer tray",
         Group::storage,
         "square.grid.3x2",
         {"organizer", "drawer", "compartments", "tray", "grid", "insert"},
         std::string(PartScripts::drawerTray)},
        {"gridfinity-bin",
         "Gridfinity-compatible bin",
         Group::storage,
         "square.grid.2x2",
         {"gridfinity", "bin", "grid", "storage", "workshop", "magnet"},
         std::string(PartScripts::gridfinityBin)},
        {"gridfinity-baseplate",
         "Gridfinity-compatible baseplate",
         Group::storage,
         "grid",
         {"gridfinity", "baseplate", "grid", "storage", "workshop"},
         std::string(PartScripts::gridfinityBaseplate)},
    };
}

std::vector<LibraryPart> containers() {
    return {
        {"screw-jar",
         "Screw-top jar",
         Group::containers,
         "cylinder.split.1x2",
         {"jar", "container", "lid", "thread", "screw", "canister", "pot"},
         std::string(PartScripts::screwJar)},
        {"hinged-box",
         "Hinged box",
         Group::containers,
         "archivebox",
         {"box", "hinge", "print in place", "lid", "case", "container", "pin", "knuckle", "trinket"},
         std::string(PartScripts::hingedBox)},
    };
}

std::vector<LibraryPart> electronics() {
    return {
        {"board-enclosure",
         "Board enclosure",
         Group::electronics,
         "cpu",
         {"enclosure", "case", "box", "raspberry pi", "arduino", "esp32", "pcb", "electronics", "project box"},
         std::string(PartScripts::boardEnclosure)},
        {"snap-enclosure",
         "Snap-fit enclosure",
         Group::electronics,
         "memorychip",
         {"enclosure", "case", "box", "snap", "snap fit", "lid", "pcb", "board", "posts", "standoffs", "electronics",
          "project box"},
         std::string(PartScripts::snapEnclosure)},
    };
}

std::vector<LibraryPart> mechanisms() {
    return {
        {"spur-gear",
         "Spur gear",
         Group::mechanisms,
         "gearshape",
         {"gear", "cog", "involute", "module", "teeth", "spur"},
         std::string(PartScripts::spurGear)},
        {"knob",
         "Knob",
         Group::mechanisms,
         "dial.medium",
         {"knob", "dial", "potentiometer", "shaft", "handle", "grip"},
         std::string(PartScripts::knob)},
    };
}

std::vector<LibraryPart> mounting() {
    return {
        {"wall-hook",
         "Wall hook",
         Group::mounting,
         "hanger",
         {"hook", "hanger", "wall", "coat", "towel", "screw"},
         std::string(PartScripts::wallHook)},
        {"cable-comb",
         "Cable comb",
         Group::mounting,
         "cable.connector.horizontal",
         {"cable", "comb", "organizer", "desk", "clip", "wire"},
         std::string(PartScripts::cableComb)},
    };
}

std::vector<LibraryPart> home() {
    return {
        {"plant-pot",
         "Plant pot",
         Group::home,
         "leaf",
         {"pot", "planter", "plant", "flower", "saucer", "garden", "vase"},
         std::string(PartScripts::plantPot)},
        {"name-tag",
         "Name tag",
         Group::home,
         "tag",
         {"tag", "keychain", "key ring", "label", "sign", "name", "text"},
         std::string(PartScripts::nameTag)},
        {"hose-adapter",
         "Hose adapter",
         Group::home,
         "spigot",
         {"hose", "adapter", "reducer", "barb", "pipe", "tube", "vacuum", "garden", "aquarium", "fitting"},
         std::string(PartScripts::hoseAdapter)},
    };
}

std::vector<LibraryPart> calibration() {
    return {
        {"fit-test",
         "Fit test",
         Group::calibration,
         "ruler",
         {"tolerance", "clearance", "calibration", "test", "fit", "peg", "hole"},
         std::string(PartScripts::fitTest)},
    };
}

} // namespace

// Kept apart from the per-group tables as a reference to a static list, so callers can use these
// parts alone. They belong to the containers group, hence their place right after that table in
// the full list.
const std::vector<LibraryPart>& screwLids() {
    static const std::vector<LibraryPart> parts{
        {"bottle-cap",
         "Soda-bottle cap",
         Group::containers,
         "waterbottle",
         {"bottle", "cap", "soda", "pet", "water", "pco", "1881", "thread", "lid", "barb", "hose", "adapter"},
         std::string(PartScripts::bottleCap)},
        {"mason-lid",
         "Mason-jar lid",
         Group::containers,
         "circle.circle",
         {"mason", "jar", "lid", "ball", "kerr", "canning", "regular", "wide", "mouth", "straw", "sprout", "thread"},
         std::string(PartScripts::masonLid)},
    };
    return parts;
}

// A static list like the screw lids, but of the calibration group, and so joined last.
const std::vector<LibraryPart>& threadTests() {
    static const std::vector<LibraryPart> parts{
        {"thread-fit-test",
         "Thread fit test",
         Group::calibration,
         "screwdriver",
         {"thread", "bolt", "nut", "clearance", "tolerance", "calibration", "test", "fit", "metric"},
         std::string(PartScripts::threadFitTest)},
    };
    return parts;
}

// A function-local static: its first use from several threads at once builds it exactly once.
const std::vector<LibraryPart>& builtIn() {
    static const std::vector<LibraryPart> parts = [] {
        std::vector<LibraryPart> all;
        // The order of this list is the listed order of the parts. The loop variable has to be a
        // copy: its strings are moved out below, and a reference could not be moved from, since
        // the elements of an initializer list are const. The lists held by screwLids and
        // threadTests stay intact for the same reason.
        for (auto table : {storage(), containers(), screwLids(), electronics(), mechanisms(), mounting(), home(),
                           calibration(), threadTests()})
            std::move(table.begin(), table.end(), std::back_inserter(all));
        return all;
    }();
    return parts;
}

std::optional<LibraryPart> part(std::string_view id) {
    const auto& parts = builtIn();
    // Ids are compared exactly and the first match wins, so a new part needs an id that no other
    // table uses.
    const auto it = std::find_if(parts.begin(), parts.end(), [&](const LibraryPart& p) { return p.id == id; });
    if (it == parts.end()) return std::nullopt;
    return *it;
}

LibraryPart userPart(std::string_view name, std::string source) {
    // The title has to be read before the next line moves `source` away. A file named "clip"
    // without a title in its description becomes the part "mine/clip" titled "clip"; no built-in
    // id holds a slash, so the two kinds cannot clash.
    std::string title = ScriptParameters::title(source).value_or(std::string(name));
    return {"mine/" + std::string(name), std::move(title), Group::mine, "person.crop.square", {}, std::move(source)};
}

} // namespace PartLibrary

} // namespace TolvaCore

std::size_t std::hash<TolvaCore::LibraryPart>::operator()(const TolvaCore::LibraryPart& part) const {
    // The usual combining step; the constant is the golden ratio's fraction in 64 bits.
    constexpr std::size_t golden = 0x9e3779b97f4a7c15ull;
    std::size_t seed = 0;
    // The shifts of the running seed make the result depend on order, so swapping two fields'
    // texts generally changes the hash.
    const auto mix = [&seed](std::size_t value) { seed ^= value + golden + (seed << 6) + (seed >> 2); };
    const std::hash<std::string> text;
    mix(text(part.id));
    mix(text(part.title));
    // The group goes in by its name, so renaming a group changes the hashes of its parts.
    mix(text(std::string(TolvaCore::LibraryPart::groupName(part.group))));
    mix(text(part.symbol));
    // Mixing the count first separates the keywords from the source that follows them.
    mix(part.keywords.size());
    for (const auto& keyword : part.keywords) mix(text(keyword));
    mix(text(part.source));
    return seed;
}
