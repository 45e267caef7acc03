#pragma once
// Finding the faces and edges a step refers to again after earlier steps changed their bodies:
// the references each operation holds, measuring them as anchors, and re-finding them by score.
#include <functional>
#include <optional>
#include <vector>

#include "core/document/FeatureOperation.h"
#include "core/foundation/SharedMap.h"
#include "core/model/Anchor.h"
#include "kernel/core/Shape.h"

namespace TolvaCore::Anchors {

/// One face or edge reference of an operation.
struct Reference {
    Anchor::Kind kind;
    UUID body;
    int64_t index;
    friend bool operator==(const Reference&, const Reference&) = default;
};

using Shapes = SharedMap<UUID, TolvaKernel::ShapeRef>;

/// Every face and edge reference of the operation, in its fixed visiting order.
std::vector<Reference> references(const FeatureOperation& operation);
/// The operation with each visited reference's index replaced by `transform`'s answer.
FeatureOperation mapReferences(const FeatureOperation& operation,
                               const std::function<int64_t(const Reference&)>& transform);
/// One anchor per reference that the shapes can measure, in reference order.
std::vector<Anchor> measure(const FeatureOperation& operation, const Shapes& shapes);
/// The operation with each reference moved to the face or edge its anchor finds now.
FeatureOperation resolve(const FeatureOperation& operation, const std::vector<Anchor>& anchors, const Shapes& shapes);
/// One reference of `resolve`; `cursor` is the running anchor position, advanced by one.
int64_t resolveIndex(const Reference& reference, size_t& cursor, const std::vector<Anchor>& anchors,
                     const Shapes& shapes);
/// The index the anchor designates on its body's shape now, or none.
std::optional<int64_t> find(const Anchor& anchor, const TolvaKernel::Shape& shape);
/// 0 for a perfect match; none when the candidate cannot be the anchored face or edge.
std::optional<double> score(const Anchor& anchor, int64_t candidate, const TolvaKernel::Shape& shape);

} // namespace TolvaCore::Anchors
