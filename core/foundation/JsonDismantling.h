#pragma once
// Taking apart a value parsed from a file without taking memory. nlohmann's destructor takes a list
// as long as the value's largest array to take it apart: where memory ran out, that fails in a
// destructor and ends the program.
#include "core/foundation/Json.h"

namespace TolvaCore {

/// Empties `json` without taking memory; its depth is the parser's bound.
void dismantleJSON(Json& json) noexcept;

/// Calls dismantleJSON on the value as it goes, however its scope is left.
class Dismantling {
public:
    explicit Dismantling(Json& json) : json_(json) {}
    ~Dismantling() { dismantleJSON(json_); }
    Dismantling(const Dismantling&) = delete;
    Dismantling& operator=(const Dismantling&) = delete;

private:
    Json& json_;
};

} // namespace TolvaCore
