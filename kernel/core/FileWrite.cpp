/*
 * Collects output in a temporary file beside the target and puts it in place with one rename,
 * which replaces the old content in a single step within a file system. The first write, or commit
 * when nothing was written, creates the temporary; a failure or an uncommitted destruction removes
 * it.
 */
#include "kernel/core/FileWriteInternal.h"

#include "kernel/core/KernelError.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace TolvaKernel {

std::string systemReason(int error) { return std::strerror(error); }

AtomicFile::AtomicFile(std::filesystem::path path, std::string failure)
    : path_(std::move(path)), failure_(std::move(failure)) {}

AtomicFile::~AtomicFile() {
    if (file_ >= 0) ::close(file_);
    if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
}

void AtomicFile::open() {
    // A name of this process's own beside the target, created exclusively so that nothing already
    // there (a link planted in a shared folder) is followed or overwritten.
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path temp =
        path_.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    file_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file_ < 0) throw KernelError(KernelError::Kind::io, failure_ + systemReason(errno));
    // Set only once the file exists, so the destructor never unlinks a name this object did not
    // create.
    temp_ = temp;
}

// The error number comes in by value because close and unlink may change errno before the message
// is built.
KernelError AtomicFile::fail(int error) {
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    ::unlink(temp_.c_str());
    temp_.clear();
    return KernelError(KernelError::Kind::io, failure_ + systemReason(error));
}

void AtomicFile::write(std::string_view bytes) {
    if (temp_.empty()) open();
    // The system may accept fewer bytes than asked, so writing resumes after those already taken.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(file_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw fail(errno);
        done += std::size_t(n);
    }
}

void AtomicFile::commit() {
    if (temp_.empty()) open();
    const int file = file_;
    // Cleared before closing so that neither fail nor the destructor closes the descriptor again.
    file_ = -1;
    if (::close(file) != 0) throw fail(errno);
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) throw fail(errno);
    committed_ = true;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, const std::string& failure) {
    AtomicFile file(path, failure);
    file.write(bytes);
    file.commit();
}

} // namespace TolvaKernel
