#include "app/editor/ShownName.h"

namespace Quarvel {

namespace {
// Characters of a name shown in full.
constexpr size_t shownNameLength = 24;
} // namespace

std::string shownName(const std::string& name) {
    // Characters are counted by their first bytes, so the cut never splits one.
    size_t characters = 0;
    for (size_t at = 0; at < name.size(); ++at) {
        if ((static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) continue;
        if (++characters == shownNameLength) {
            size_t next = at + 1;
            while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
            if (next == name.size()) return name;
            return name.substr(0, at) + "\u2026";
        }
    }
    return name;
}

} // namespace Quarvel
