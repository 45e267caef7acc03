/*
 * Swaps the steps of one library instance in a project for newly built ones while keeping the
 * identity of steps that still correspond. base() cuts the project back to what stands before the
 * instance, and splice() takes the steps that `built` has beyond `base` as the new ones. It pairs
 * them with the old steps by kind, gives the paired ones their old ids through renumbered(), and
 * puts them where the old ones began. handEdited() compares the instance's steps with a rebuild,
 * using canonicalText() so that differing ids alone do not count. The functions work on copies and
 * leave the projects passed in unchanged.
 */
#include "core/script/LibrarySplice.h"

#include <algorithm>
#include <set>

namespace TolvaCore::LibraryEdit {

namespace {

// The ids a split derives for its pieces 2 and up; a paired split keeps them, so bodies and
// references of its pieces survive a re-run.
constexpr int firstDerivedPiece = 2;
// Inclusive: the loop in splice() runs from 2 to 31 and so maps 30 piece ids for each paired
// split.
constexpr int lastDerivedPiece = 31;
constexpr size_t uuidLength = 36;

// The result follows the project's timeline, not the order of `ids`. Ids that the project lacks
// drop out silently, which handEdited() detects by comparing sizes.
std::vector<Feature> stepsOf(const Project& project, const std::vector<UUID>& ids) {
    const std::set<UUID> wanted(ids.begin(), ids.end());
    std::vector<Feature> out;
    for (const Feature& f : project.features)
        if (wanted.count(f.id)) out.push_back(f);
    return out;
}

// Settings are not compared, so a step whose sizes changed still pairs with its predecessor and
// keeps its id.
bool sameKind(const Feature& a, const Feature& b) { return a.operation.kind() == b.operation.kind(); }

// Lower-case digits are refused, so an id written in lower case is neither renumbered nor
// canonicalised.
bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Whether an upper-case UUID text starts at `at`.
bool uuidAt(const std::string& text, size_t at) {
    if (at + uuidLength > text.size()) return false;
    for (size_t i = 0; i < uuidLength; ++i) {
        const char c = text[at + i];
        // The groups have 8, 4, 4, 4 and 12 digits, which puts the dashes at 8, 13, 18 and 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !isUpperHex(c)) return false;
    }
    return true;
}

std::string encoded(const std::vector<Feature>& steps) {
    Json list = Json::array();
    for (const Feature& f : steps) list.push_back(toJSON(f));
    return dumpJSON(list);
}

} // namespace

// None when the project has no step of the instance left. Otherwise the result ends just before
// the first one, even if steps of others follow it.
std::optional<Project> base(const LibraryInstance& instance, const Project& project) {
    const std::set<UUID> steps(instance.steps.begin(), instance.steps.end());
    const auto first = std::find_if(project.features.begin(), project.features.end(),
                                    [&](const Feature& f) { return steps.count(f.id) > 0; });
    if (first == project.features.end()) return std::nullopt;
    Project out = project;
    out.features.assign(project.features.begin(), first);
    // The rollback is a position in the full timeline and may lie beyond the shortened one.
    out.rollback.reset();
    return out;
}

// Replacing ids in the JSON text reaches references inside the operations too, without code for
// each kind of step. If encoding or decoding throws, the whole list comes back as it was, not half
// renumbered.
std::vector<Feature> renumbered(const std::vector<Feature>& steps, const std::map<UUID, UUID>& map) {
    if (map.empty()) return steps;
    try {
        std::map<std::string, std::string> texts;
        for (const auto& [from, to] : map) texts[from.string()] = to.string();
        std::string text = encoded(steps);
        // One pass: the replacements are all of the same length and never overlap.
        for (size_t at = 0; at + uuidLength <= text.size(); ++at) {
            if (!uuidAt(text, at)) continue;
            const auto found = texts.find(text.substr(at, uuidLength));
            if (found != texts.end()) text.replace(at, uuidLength, found->second);
            // Together with the loop's increment this moves 36 characters on, past the id just
            // handled. A replacement is thus not looked up again, and a map that swaps A and B
            // works.
            at += uuidLength - 1;
        }
        const Json list = parseJSON(text);
        std::vector<Feature> out;
        for (const Json& item : list) out.push_back(decode<Feature>(item));
        return out;
    } catch (const std::exception&) {
        return steps;
    }
}

// Ids are replaced by numbers in order of first appearance: A, B, A becomes #0, #1, #0. Lists that
// differ only in their ids give the same text, while a reference to a different step of the list
// changes it.
std::string canonicalText(const std::vector<Feature>& steps) {
    std::string text;
    try {
        text = encoded(steps);
    } catch (const std::exception&) {
        return {};
    }
    std::map<std::string, size_t> numbers;
    std::string out;
    for (size_t at = 0; at < text.size();) {
        if (!uuidAt(text, at)) {
            out += text[at++];
            continue;
        }
        const auto [it, added] = numbers.try_emplace(text.substr(at, uuidLength), numbers.size());
        out += '#' + std::to_string(it->second);
        at += uuidLength;
    }
    return out;
}

Spliced splice(const LibraryInstance& instance, const Project& project, const Project& built, const Project& base,
               const std::string& source, TolvaKernel::Vec2 position) {
    const std::vector<Feature> old = stepsOf(project, instance.steps);
    std::set<UUID> baseIds;
    for (const Feature& f : base.features) baseIds.insert(f.id);
    std::vector<Feature> fresh;
    for (const Feature& f : built.features)
        if (!baseIds.count(f.id)) fresh.push_back(f);

    // Pairs from the front, then from the back, so a step added or removed in the middle leaves
    // the others paired.
    std::vector<std::pair<size_t, size_t>> pairs; // (old, new)
    // Old Sketch, Extrude, Fillet against new Sketch, Extrude, Hole, Fillet: the front pairs 0-0
    // and 1-1 and stops at Fillet against Hole, then the back pairs 2-3. The Hole stays unpaired
    // and counts as new.
    size_t front = 0;
    while (front < old.size() && front < fresh.size() && sameKind(old[front], fresh[front])) {
        pairs.emplace_back(front, front);
        ++front;
    }
    // Stopping at `front` on both sides keeps a step from being paired twice.
    for (size_t m = old.size(), k = fresh.size(); m > front && k > front && sameKind(old[m - 1], fresh[k - 1]);
         --m, --k)
        pairs.emplace_back(m - 1, k - 1);

    std::map<UUID, UUID> map;
    for (const auto& [o, n] : pairs) {
        map[fresh[n].id] = old[o].id;
        if (fresh[n].operation.is<Split>())
            for (int piece = firstDerivedPiece; piece <= lastDerivedPiece; ++piece)
                map[Split::partID(piece, fresh[n].id, fresh[n].id)] = Split::partID(piece, old[o].id, old[o].id);
    }
    const std::vector<Feature> steps = renumbered(fresh, map);
    // False only when both lists have the same length and each old step found a partner; one
    // changed kind in the middle is enough to make it true.
    const bool restructured = !(steps.size() == old.size() && pairs.size() == old.size());

    std::set<UUID> oldIds;
    for (const Feature& f : old) oldIds.insert(f.id);
    // With no old step left this is the end of the timeline, and the new steps are appended there.
    const auto firstOld = std::find_if(project.features.begin(), project.features.end(),
                                       [&](const Feature& f) { return oldIds.count(f.id) > 0; });
    std::optional<UUID> anchor;
    // Remembered by step id because positions shift below: a rollback of 3 is held as the id of
    // the step at index 2.
    if (project.rollback && *project.rollback >= 1 && *project.rollback <= int(project.features.size()))
        anchor = project.features[size_t(*project.rollback - 1)].id;

    Project out = project;
    out.features.assign(project.features.begin(), firstOld);
    for (Feature step : steps) {
        // A paired step takes its operation from the new build but keeps the name and suppression
        // it has in the project.
        if (const Feature* before = project[step.id]; before && oldIds.count(step.id)) {
            step.name = before->name;
            step.suppressed = before->suppressed;
        }
        out.features.push_back(std::move(step));
    }
    // Steps of others that stood between the old ones move behind the whole new block: a, X, b
    // becomes a, b, X.
    std::copy_if(firstOld, project.features.end(), std::back_inserter(out.features),
                 [&](const Feature& f) { return !oldIds.count(f.id); });

    // Fresh steps whose name another step has take the next free name of their kind.
    std::set<UUID> freshIds;
    for (const Feature& f : steps)
        if (!oldIds.count(f.id)) freshIds.insert(f.id);
    // Names are settled one after another in `out` itself, so each check sees the names already
    // given to earlier fresh steps.
    for (Feature& f : out.features) {
        if (!freshIds.count(f.id)) continue;
        const bool taken = std::any_of(out.features.begin(), out.features.end(),
                                       [&](const Feature& other) { return &other != &f && other.name == f.name; });
        if (taken) f.name = out.nextName(f.operation.displayName());
    }

    for (const Feature& f : fresh) {
        const auto made = built.bodies.find(f.id);
        if (made == built.bodies.end()) continue;
        const auto renamed = map.find(f.id);
        const UUID id = renamed == map.end() ? f.id : renamed->second;
        // An entry the project already has under this id wins over the built one.
        if (!project.bodies.count(id)) out.bodies[id] = made->second;
    }
    std::set<UUID> paired;
    for (const auto& [o, n] : pairs) paired.insert(old[o].id);
    // Old steps without a partner are gone from the timeline, so their entries go as well.
    for (const Feature& f : old)
        if (!paired.count(f.id)) out.bodies.erase(f.id);

    out.rollback.reset();
    if (anchor) {
        const auto at =
            std::find_if(out.features.begin(), out.features.end(), [&](const Feature& f) { return f.id == *anchor; });
        const size_t p = size_t(at - out.features.begin()) + 1;
        // Set only if the remembered step survived and others follow it. As the last of five steps
        // it gives p = 5, which hides nothing, and the rollback stays empty.
        if (at != out.features.end() && p < out.features.size()) out.rollback = int(p);
    }

    LibraryInstance updated = instance;
    updated.source = source;
    updated.position = position;
    updated.steps.clear();
    for (const Feature& f : steps) updated.steps.push_back(f.id);
    std::vector<LibraryInstance> instances = out.libraryParts();
    for (LibraryInstance& i : instances)
        if (i.id == instance.id) i = updated;
    out.setLibraryParts(std::move(instances));

    return {std::move(out), std::move(updated), restructured};
}

bool handEdited(const LibraryInstance& instance, const Project& project, const Project& rebuilt) {
    const std::vector<Feature> mine = stepsOf(project, instance.steps);
    const std::vector<Feature> fresh = stepsOf(rebuilt, instance.steps);
    // Fewer steps than the instance lists means that some were deleted from the project.
    if (mine.size() != instance.steps.size()) return true;
    // Steps must have the same ids in the same order, so `rebuilt` has to carry the instance's ids
    // already; a length difference also fails this test.
    if (!std::equal(mine.begin(), mine.end(), fresh.begin(), fresh.end(),
                    [](const Feature& a, const Feature& b) { return a.id == b.id; }))
        return true;
    return canonicalText(mine) != canonicalText(fresh);
}

} // namespace TolvaCore::LibraryEdit
