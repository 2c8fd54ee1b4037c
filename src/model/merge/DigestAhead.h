#pragma once
// The digest of a project file made on a thread while a save builds its
// content, so that the check under the file's lock need not read the whole
// file again. It stands for the locked file only while that is still the
// very file that was read, in the state it had before and after the read
// (platform/FileIdentity.h).

#include <cstdio>
#include <future>
#include <optional>
#include <string>

#include "platform/FileIdentity.h"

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

private:
    struct Result {
        FileIdentity identity;
        std::string digest;  // empty when the file could not be digested
    };

    std::future<Result> result_;
};

}  // namespace km
