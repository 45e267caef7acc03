#pragma once
// Test helpers that make writes fail as they fail for users: a full disk, and folders an ordinary
// user may not enter or write.
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include <pwd.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

/// While it lives, a file of this process cannot grow past `bytes`: the write that would fails
/// with "File too large", as one fails on a full disk, for root too. The test's own output may be
/// a file: check nothing while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*signal_)(int) = SIG_DFL;
};

/// What `run` gives when done by a user without root's rights, who may not enter a folder of mode
/// 000: at once when the tests run as such a user, else in a child process that has become
/// "nobody" (the folders it works in must let others through).
inline std::string asOrdinaryUser(const std::function<std::string()>& run) {
    if (::geteuid() != 0) return run();
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) return "there is no user “nobody”";
    const uid_t user = nobody->pw_uid;
    const gid_t group = nobody->pw_gid;
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no child process";
    if (child == 0) {
        ::close(channel[0]);
        const std::string answer = ::setgroups(0, nullptr) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0
                                       ? run()
                                       : std::string("could not become “nobody”");
        for (std::size_t done = 0; done < answer.size();) {
            const ssize_t n = ::write(channel[1], answer.data() + done, answer.size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, std::size_t(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return answer;
}

/// Gives `folder` and everything below it, links themselves, to the user `asOrdinaryUser` runs as,
/// as a user's own files are; false where that fails. Nothing to do when the tests run as such a
/// user.
inline bool ownedByOrdinaryUser(const std::filesystem::path& folder) {
    if (::geteuid() != 0) return true;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody || ::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return false;
    return true;
}
