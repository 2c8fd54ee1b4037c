#include "model/merge/DigestAhead.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>
#include <vector>

#include "core/Digests.h"
#include "platform/FileKind.h"

namespace km {

namespace {

// The digest of the whole file, with its identity taken before and after
// the read; an empty digest when they differ or the read failed.
std::string DigestWhole(int fd, FileIdentity& identity) {
    FileIdentity after;
    if (!FileIdentityOf(fd, identity))
        return {};
    Md5Stream md5;
    std::vector<char> block(1 << 20);
    off_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        if (got == 0)
            break;
        md5.Add(block.data(), static_cast<size_t>(got));
        total += got;
    }
    if (!FileIdentityOf(fd, after) || !(after == identity) || total != identity.size)
        return {};
    return md5.Finish();
}

}  // namespace

DigestAhead::DigestAhead(std::string path) {
    const auto work = [path = std::move(path)] {
        Result result;
        // Only a regular file: a device is not even opened.
        const int fd = OpenRegularFile(path, O_RDONLY);
        if (fd < 0)
            return result;
        try {
            result.digest = DigestWhole(fd, result.identity);
        } catch (const std::bad_alloc&) {
            result.digest.clear();
        }
        ::close(fd);
        return result;
    };
    try {
        result_ = std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        // No thread: the check under the lock digests the file as ever.
    }
}

DigestAhead::~DigestAhead() {
    Wait();
}

void DigestAhead::Wait() const {
    if (result_.valid())
        result_.wait();
}

std::optional<std::string> DigestAhead::For(std::FILE* locked) {
    if (!result_.valid() || !locked)
        return std::nullopt;
    const Result result = result_.get();
    FileIdentity now;
    if (result.digest.empty() || std::fflush(locked) != 0 || !FileIdentityOf(::fileno(locked), now) ||
        !(now == result.identity))
        return std::nullopt;
    return result.digest;
}

}  // namespace km
