#pragma once
// Re-running a placed library part: the project to run it on, the splice of its new steps in
// place of its old ones (keeping ids, names and body settings where the steps pair up, so later
// steps that refer to the part still find it), and the test for steps changed by hand.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/document/Project.h"

namespace TolvaCore::LibraryEdit {

struct Spliced {
    Project project;
    LibraryInstance instance;
    /// The new steps do not pair one to one with the old ones: later steps that point at the
    /// part's faces or edges may need picking again.
    bool restructured = false;
};

/// The project before the part's first step, without rollback marker; none when no step of the
/// part is left in the project.
std::optional<Project> base(const LibraryInstance& instance, const Project& project);

/// Puts the steps that `built` added after `base`'s steps in place of the instance's steps in
/// `project`. Steps of the same kind pair up from the front and from the back; a paired step takes
/// its old step's id (split pieces included), name, suppression and body settings.
Spliced splice(const LibraryInstance& instance, const Project& project, const Project& built, const Project& base,
               const std::string& source, TolvaKernel::Vec2 position);

/// Whether the part's steps in `project` differ from those of `rebuilt` (a splice of a fresh run
/// with the stored values) beyond their ids, or were deleted.
bool handEdited(const LibraryInstance& instance, const Project& project, const Project& rebuilt);

/// The steps with every id of the map replaced by its value, references inside them included;
/// the steps as given when they cannot be written or read back.
std::vector<Feature> renumbered(const std::vector<Feature>& steps, const std::map<UUID, UUID>& map);

/// The steps as JSON with each id replaced by "#" and its order of first appearance, so that
/// step lists that differ only in their ids compare equal. Empty when they cannot be written.
std::string canonicalText(const std::vector<Feature>& steps);

} // namespace TolvaCore::LibraryEdit
