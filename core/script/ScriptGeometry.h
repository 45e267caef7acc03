#pragma once
// Faces and edges named by meaning ("top", "inside", "vertical") on the bodies a running script
// has built so far.
#include <optional>
#include <string_view>
#include <vector>

#include "core/regen/Regenerator.h"

namespace TolvaCore {

/// Rebuilds the steps of a script's project as they are appended, keeping the build state
/// between questions so each step is built once while the script only appends.
class ScriptGeometry {
public:
    explicit ScriptGeometry(const RegenServices& services = RegenServices::standard()) : services_(services) {}

    /// The body's shape after the project's active steps; null when none was built for it.
    TolvaKernel::ShapeRef shape(const UUID& body, const Project& project);

    /// The face named by a face word (top, bottom, front, back, left, right, side, inside).
    static std::optional<int> face(std::string_view word, const TolvaKernel::Shape& shape);
    /// The edges named by an edge word (top, bottom, vertical, all), ascending.
    static std::vector<int> edges(std::string_view word, const TolvaKernel::Shape& shape);

private:
    const RegenServices& services_;
    Regenerator::State state_;
    std::vector<Feature> applied_;
};

} // namespace TolvaCore
