#pragma once
// The one error of the zip container and the mesh-file readers and writers.
#include <stdexcept>
#include <string>

namespace TolvaCore::MeshFile {

/// A mesh file or zip archive that cannot be read (or written); `what()` is the user's sentence.
class Failure : public std::runtime_error {
public:
    enum class Kind {
        unreadable = 1, ///< the file as a whole cannot be used
        unwritable = 2, ///< the data does not fit the file format's limits
    };

    static Failure unreadable(const std::string& message) { return Failure(Kind::unreadable, message); }
    static Failure unwritable(const std::string& message) { return Failure(Kind::unwritable, message); }

    Kind kind() const { return kind_; }

private:
    Failure(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

} // namespace TolvaCore::MeshFile
