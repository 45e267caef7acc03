#include "core/foundation/SaveLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

namespace TolvaCore {

// The lock is the folder's own: a save works only with names in the folder that holds its entry
// (the entry, swapped whole for a new one at every save so that its own descriptor would lock a
// package gone by the next, and the fresh and set-aside names beside it). The folder outlasts
// every save, also stands for a name not there yet (Save As), and no lock file is left in or
// beside a package. flock, unlike fcntl's locks, works on a folder opened for reading and is not
// let go when the process closes another descriptor of it.
std::optional<SaveLock> SaveLock::tryTake(const std::filesystem::path& entry) {
    const std::filesystem::path folder = entry.has_parent_path() ? entry.parent_path() : ".";
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return SaveLock(-1);
    int taken;
    while ((taken = ::flock(descriptor, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (taken == 0) return SaveLock(descriptor);
    const int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK) return std::nullopt;
    return SaveLock(-1);
}

SaveLock::SaveLock(SaveLock&& other) noexcept : folder_(std::exchange(other.folder_, -1)) {}

SaveLock& SaveLock::operator=(SaveLock&& other) noexcept {
    if (this != &other) {
        if (folder_ >= 0) ::close(folder_);
        folder_ = std::exchange(other.folder_, -1);
    }
    return *this;
}

SaveLock::~SaveLock() {
    // Closing the only descriptor of the folder's opening lets the lock go.
    if (folder_ >= 0) ::close(folder_);
}

} // namespace TolvaCore
