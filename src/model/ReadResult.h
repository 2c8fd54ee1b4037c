#pragma once
// How a project reader ended: whether a project was read, the reader's
// code (the XML reader's kXmlRead... values, the binary reader's error
// codes) and, for a failure, the reader's own words for where and why,
// which a caller may show beneath its message.

#include <string>

namespace km {

struct ReadResult {
    bool ok = false;
    int code = 0;
    std::string text;

    explicit operator bool() const { return ok; }
};

}  // namespace km
