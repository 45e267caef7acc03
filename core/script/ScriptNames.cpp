#include "core/script/ScriptNames.h"

#include "core/foundation/Unicode.h"

namespace TolvaCore {

const std::set<std::string, std::less<>>& ScriptNames::reservedWords() {
    // "by", "at", "face" and "around" follow an optional sketch name in command lines, and a split
    // reads "xy", "xz" and "yz" as its plane where a sketch may stand; a sketch named so would be
    // read as that word and its printed script would not read back.
    static const std::set<std::string, std::less<>> words = {
        "sketch", "repeat",     "if",     "else",   "end",  "and",   "or",  "not",   "pi",    "named",
        "as",     "suppressed", "object", "define", "true", "false", "fit", "sin",   "cos",   "tan",
        "asin",   "acos",       "atan",   "sqrt",   "abs",  "min",   "max", "round", "floor", "ceil",
        "by",     "at",         "face",   "around", "xy",   "xz",    "yz"};
    return words;
}

const std::string& ScriptNames::name(const UUID& id, const std::string& title) {
    std::string text;
    for (const Unicode::Grapheme& g : Unicode::graphemes(Unicode::lowercased(title))) {
        const bool kept = Unicode::isLetter(g.first) || Unicode::isNumeric(g.first);
        if (kept)
            text += g.text;
        else if (text.empty() || text.back() != '_')
            text += '_'; // runs of "_" fold into one
    }
    if (!text.empty() && text.front() == '_') text.erase(0, 1);
    if (!text.empty() && text.back() == '_') text.pop_back();
    if (text.empty() || Unicode::isNumeric(Unicode::graphemes(text).front().first)) text = "step_" + text;
    if (reservedWords().count(text)) text += "_";
    std::string unique = text;
    for (int n = 2; given_.count(unique); ++n) unique = text + "_" + std::to_string(n);
    given_.insert(unique);
    return names_[id] = std::move(unique);
}

std::map<UUID, std::string> ScriptNames::variableNames(const Project& project) {
    ScriptNames names;
    for (const SmartObject& object : project.objects()) names.name(object.id, object.name);
    for (const Feature& feature : project.features) names.name(feature.id, feature.name);
    return names.all();
}

} // namespace TolvaCore
