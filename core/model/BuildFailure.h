#pragma once
// The refusal of a step's builder: one sentence for the user, shown as the step's failure.
#include <stdexcept>
#include <string>

namespace TolvaCore {

/// A builder's refusal of its inputs; compared by message.
struct BuildFailure : std::runtime_error {
    explicit BuildFailure(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
    friend bool operator==(const BuildFailure& a, const BuildFailure& b) { return a.message() == b.message(); }
};

} // namespace TolvaCore
