#pragma once
// Running part of a test as another local user. CI runs as root, for whom
// no folder is read-only and no file unreadable, and who owns nothing a
// stranger made: the part that must meet those runs in a forked child that
// has dropped to a throwaway uid. Header-only, for the plain C++ tests and
// the Qt ones alike.

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

namespace km::test {

// "nobody" on most systems; nothing of the test's belongs to it.
constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;

inline bool RunningAsRoot() {
    return ::geteuid() == 0;
}

// Gives up root for kOtherUid in this (forked) process; false when that
// failed. The raw calls, since a forked child of a threaded program may
// call only what is safe after fork.
inline bool BecomeOtherUser(uid_t uid = kOtherUid, gid_t gid = kOtherGid) {
    return ::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setresgid, gid, gid, gid) == 0 &&
           ::syscall(SYS_setresuid, uid, uid, uid) == 0;
}

// Runs body in a forked child (as uid when asOtherUser) and returns
// its text; "!" and a reason when the child failed or had not ended after
// timeoutSeconds (it is then killed, so that a case that waits for good
// ends all the same).
inline std::string InChild(const std::function<std::string()>& body, bool asOtherUser,
                           int timeoutSeconds = 120, uid_t uid = kOtherUid) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "!pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "!fork";
    if (child == 0) {
        ::close(pipeEnds[0]);
        const std::string text =
            !asOtherUser || BecomeOtherUser(uid, uid) ? body() : std::string("!setresuid");
        size_t at = 0;
        while (at < text.size()) {
            const ssize_t n = ::write(pipeEnds[1], text.data() + at, text.size() - at);
            if (n <= 0)
                break;
            at += static_cast<size_t>(n);
        }
        ::_exit(0);  // no exit handlers, leak checks or test reports of the parent's
    }
    ::close(pipeEnds[1]);
    std::string text;
    bool timedOut = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{pipeEnds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) == 0) {
            timedOut = true;
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (timedOut)
        return "!timed out";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "!child ended abnormally: " + text;
    return text;
}

// Runs body as another user and returns its text: in a child as kOtherUid
// when the test runs as root, else here, as the user the test runs as
// (who is no root either).
inline std::string AsOtherUser(const std::function<std::string()>& body) {
    return RunningAsRoot() ? InChild(body, true) : body();
}

// Gives path to kOtherUid where the test runs as root (the other user's
// own file or folder); as another user the test owns it already.
inline bool GiveToOtherUser(const std::string& path) {
    return !RunningAsRoot() || ::lchown(path.c_str(), kOtherUid, kOtherGid) == 0;
}

}  // namespace km::test
