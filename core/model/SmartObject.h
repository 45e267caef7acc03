#pragma once
// A reusable scripted object kept inside the project.
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"

#include <string>

namespace TolvaCore {

/// A part kept as a script, placed many times by Place Copies steps that name its id.
struct SmartObject {
    UUID id;
    std::string name;
    /// The object's script.
    std::string source;

    friend bool operator==(const SmartObject&, const SmartObject&) = default;
};

Json toJSON(const SmartObject& object);
SmartObject fromJSON(const Json& json, SmartObject*);

} // namespace TolvaCore
