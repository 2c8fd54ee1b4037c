#pragma once
// The two libcurl callbacks of the server client: collecting a reply and
// feeding a request body. The version check of the shell collects its
// download with CurlWriteToBuffer as well.

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace km {

// What is read of a reply that is a message rather than a project: an
// error page, a SOAP fault, the published version file. Each is a few
// kilobytes; the start of a larger one still shows a fault's text.
inline constexpr size_t kMaxMessageReplyBytes = size_t{1} << 20;

// A reply as it arrives. std::string keeps a NUL behind the data, which the
// callers that read the reply as text rely on. A reply that would pass
// maxBytes is refused: the callback takes nothing and libcurl ends the
// transfer with its write error, so a hostile peer cannot exhaust memory.
struct CurlReplyBuffer {
    std::string bytes;
    size_t maxBytes = static_cast<size_t>(-1);
    // With the transfer's handle: a reply whose status is an error (not 200)
    // is a message, and beyond maxErrorBytes it is refused the same way, so
    // that a server cannot keep the caller waiting for a huge error page.
    CURL* handle = nullptr;
    size_t maxErrorBytes = static_cast<size_t>(-1);
};

// The request body; it views the caller's text, which outlives the transfer.
struct CurlRequestBody {
    std::string_view body;
    size_t offset = 0;
};

size_t CurlWriteToBuffer(char* data, size_t size, size_t count, void* replyBuffer);
// Collects the transfer's reply into buffer with CurlWriteToBuffer. A reply
// that announces more than buffer.maxBytes is refused on its headers
// (CURLE_FILESIZE_EXCEEDED), before any of its body is held; one without a
// length is refused when it reaches the cap. False when libcurl refuses an
// option.
bool CollectReplyInto(CURL* curl, CurlReplyBuffer& buffer);
size_t CurlReadFromBody(char* target, size_t size, size_t count, void* bodyHolder);
// Rewinds the body when libcurl must send it again: a proxy that asks for
// its credentials answers the first attempt with 407, and without a rewind
// the authenticated second attempt could never carry the body.
int CurlSeekBody(void* bodyHolder, curl_off_t offset, int origin);

}  // namespace km
