#pragma once
// The turn a save takes at an entry on disk: two programs saving one package look at what is
// there and write one after the other, never both in between.
#include <filesystem>
#include <optional>

namespace TolvaCore {

/// An advisory lock, between processes, of the folder an entry is saved in, held while it lives.
/// A save holds it from its look at what is on disk to the end of its write, so that the next
/// save looks only once the write stands, and its clearing of what a save cut off left is none
/// of another's work. Movable, not copyable; let go when it goes or when the process ends.
class SaveLock {
public:
    /// The lock for saving `entry` (which need not exist yet), taken when no other save in its
    /// folder holds it; none while one does. Where the folder cannot be read or its file system
    /// keeps no such locks, a lock that holds nothing: the save goes on unguarded rather than
    /// never.
    static std::optional<SaveLock> tryTake(const std::filesystem::path& entry);

    SaveLock(SaveLock&& other) noexcept;
    SaveLock& operator=(SaveLock&& other) noexcept;
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    ~SaveLock();

private:
    explicit SaveLock(int folder) : folder_(folder) {}
    /// The folder's descriptor, whose lock this is; -1 for none.
    int folder_ = -1;
};

} // namespace TolvaCore
