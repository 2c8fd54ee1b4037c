#pragma once
// How a project reader ended: whether a project was read, the reader's
// code (the XML reader's kXmlRead... values, the binary reader's error
// codes) and, for a failure, the reader's own words for where and why,
// which a caller may show beneath its message, and whether it failed for
// want of memory rather than for what the data holds.

#include <string>

namespace km {

struct ReadResult {
    bool ok = false;
    int code = 0;
    std::string text;
    bool outOfMemory = false;

    explicit operator bool() const { return ok; }
};

}  // namespace km
