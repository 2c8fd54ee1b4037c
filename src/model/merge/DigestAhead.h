#pragma once
// The digest of a project file made on a thread while a save builds its
// content, so that the check under the file's lock need not read the whole
// file again. It stands for the locked file only while that is still the
// very file that was read (device and inode) with the size and the
// modification and change times it had before and after the read: our own
// instances replace the file by a rename, which gives it a new inode, and
// any write in place moves its change time, which no one can set back.

#include <sys/types.h>

#include <cstdio>
#include <future>
#include <optional>
#include <string>

namespace km {

class DigestAhead {
public:
    // Starts digesting the file at path.
    explicit DigestAhead(std::string path);
    // Waits for the thread.
    ~DigestAhead();
    DigestAhead(const DigestAhead&) = delete;
    DigestAhead& operator=(const DigestAhead&) = delete;

    // The digest when `locked` is the file digested, unchanged since;
    // nothing when it may not be (then it must be digested again).
    std::optional<std::string> For(std::FILE* locked);
    // Until the file has been read.
    void Wait() const;

    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedSeconds = 0, modifiedNanoseconds = 0;
        long long changedSeconds = 0, changedNanoseconds = 0;
        bool operator==(const Identity&) const = default;
    };

private:
    struct Result {
        Identity identity;
        std::string digest;  // empty when the file could not be digested
    };

    std::future<Result> result_;
};

}  // namespace km
