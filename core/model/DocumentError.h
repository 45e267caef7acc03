#pragma once
// The document model's failure: a complete sentence for the user.
#include <stdexcept>
#include <string>

namespace TolvaCore {

/// Thrown by record operations that cannot give a sound result (for example a rotation about an
/// axis of no length); the regenerator shows the sentence on the step.
class DocumentError : public std::runtime_error {
public:
    explicit DocumentError(const std::string& sentence) : std::runtime_error(sentence) {}
};

} // namespace TolvaCore
