#pragma once
// Whole-file writes that never leave a half-written file behind.
#include "kernel/core/KernelError.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace TolvaKernel {

/// The system's description of an errno value.
std::string systemReason(int error);

/// A file written piece by piece to a new file in the target's folder, made on the first piece,
/// and renamed over the target by commit(). Until then the target is untouched; on any failure,
/// or when dropped uncommitted (an exception while the pieces are made), the new file is removed.
/// Failures are `KernelError`s of kind io saying `failure` followed by the system's description.
class AtomicFile {
public:
    AtomicFile(std::filesystem::path path, std::string failure);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes);
    void commit();

private:
    std::filesystem::path path_, temp_;
    std::string failure_;
    int file_ = -1;
    bool committed_ = false;

    void open();
    KernelError fail(int error);
};

/// Writes the bytes to a new file in the target's folder and renames it over the target, as
/// `AtomicFile` does.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, const std::string& failure);

} // namespace TolvaKernel
