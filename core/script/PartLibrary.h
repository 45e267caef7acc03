#pragma once
// The Part Library: ready-made parts, each a script with its values at the top, listed by group,
// summarised and searched; the built-in parts and the user's own script files as parts.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TolvaCore {

/// One part of the library. Its `id` is its identity: placed parts store it, so the ids of the
/// built-in parts never change.
struct LibraryPart {
    enum class Group { storage, containers, electronics, mechanisms, mounting, home, calibration, mine };
    /// The groups in the order of the library window's rows, with their names.
    static constexpr std::array<std::pair<Group, std::string_view>, 8> groups{{
        {Group::storage, "Storage"},
        {Group::containers, "Containers"},
        {Group::electronics, "Electronics"},
        {Group::mechanisms, "Mechanisms"},
        {Group::mounting, "Mounting"},
        {Group::home, "Home"},
        {Group::calibration, "Calibration"},
        {Group::mine, "My Parts"},
    }};
    static std::string_view groupName(Group group);
    /// The group of exactly one of the eight names, or none.
    static std::optional<Group> groupNamed(std::string_view name);

    /// A built-in part's word ("fit-test"), or "mine/" and the file name of a user part.
    std::string id;
    std::string title;
    Group group = Group::mine;
    /// The name of the symbol image drawn as the part's icon; the application maps it.
    std::string symbol;
    /// Extra search words, lower case.
    std::vector<std::string> keywords;
    /// The script: a description comment, the value lines, then the steps.
    std::string source;

    /// The one line shown on the part's card: the description after "Title:", with a capital
    /// first letter, or the whole description when it does not start with the title.
    std::string summary() const;
    /// Whether the part is listed for the search text: blank matches all; otherwise the title,
    /// group name, summary or a keyword holds it, letter case aside.
    bool matches(std::string_view search) const;

    friend bool operator==(const LibraryPart&, const LibraryPart&) = default;
};

namespace PartLibrary {

/// The built-in parts in their listed order; built once, on first use from any thread.
const std::vector<LibraryPart>& builtIn();
/// The screw caps and lids, and the thread test; `builtIn` takes them in at their places.
const std::vector<LibraryPart>& screwLids();
const std::vector<LibraryPart>& threadTests();
/// The first built-in part with exactly this id; user parts are not searched.
std::optional<LibraryPart> part(std::string_view id);
/// A user's script file as a part: titled by its description, else by `name` (the file name
/// without its extension).
LibraryPart userPart(std::string_view name, std::string source);

} // namespace PartLibrary

} // namespace TolvaCore

/// Hashes every field, the keywords with their count first.
template <>
struct std::hash<TolvaCore::LibraryPart> {
    std::size_t operator()(const TolvaCore::LibraryPart& part) const;
};
