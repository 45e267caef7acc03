#include "kernel/core/FileWriteInternal.h"

#include "kernel/core/KernelError.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace TolvaKernel {

std::string systemReason(int error) { return std::strerror(error); }

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, const std::string& failure) {
    // A name of this process's own beside the target, created exclusively so that nothing already
    // there (a link planted in a shared folder) is followed or overwritten.
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path temp =
        path.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    const auto fail = [&](int error) {
        ::unlink(temp.c_str());
        return KernelError(KernelError::Kind::io, failure + systemReason(error));
    };
    const int file = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file < 0) throw KernelError(KernelError::Kind::io, failure + systemReason(errno));
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(file, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(file);
            throw fail(error);
        }
        done += std::size_t(n);
    }
    if (::close(file) != 0) throw fail(errno);
    if (std::rename(temp.c_str(), path.c_str()) != 0) throw fail(errno);
}

} // namespace TolvaKernel
