#include "app/editor/ShownName.h"

namespace Quarvel {

namespace {

// Characters of a name shown in full; characters of a name a field edits in full.
constexpr size_t shownNameLength = 24, editedNameLength = 1000;

// Where a name longer than `most` characters is cut to its first `most` - 1: the byte its
// last kept character ends at; the whole length for a name no longer. Characters are counted by
// their first bytes, so the cut never splits one.
size_t cutOf(const std::string& name, size_t most) {
    size_t characters = 0;
    for (size_t at = 0; at < name.size(); ++at) {
        if ((static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) continue;
        if (++characters == most) {
            size_t next = at + 1;
            while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
            return next == name.size() ? name.size() : at;
        }
    }
    return name.size();
}

} // namespace

std::string shownName(const std::string& name) {
    const size_t cut = cutOf(name, shownNameLength);
    return cut == name.size() ? name : name.substr(0, cut) + "\u2026";
}

std::string editedName(const std::string& name) {
    return cutOf(name, editedNameLength) == name.size() ? name : shownName(name);
}

} // namespace Quarvel
