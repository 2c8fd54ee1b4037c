/*
 * These are libcurl callbacks over caller-owned structs. The write callback appends a reply under
 * two byte caps, and a refusal returns less than it was given. The read and seek callbacks walk an
 * offset through a borrowed request body.
 */
#include "server/CurlCallbacks.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace km {

size_t CurlWriteToBuffer(char* data, size_t size, size_t count, void* replyBuffer) {
    auto* buffer = static_cast<CurlReplyBuffer*>(replyBuffer);
    // size * count would overflow size_t, so the data is refused as if it were over the cap.
    if (count != 0 && size > static_cast<size_t>(-1) / count)
        return 0;
    const size_t n = size * count;
    // The bound is written as a subtraction so the sum cannot overflow. Example: maxBytes 10, 8
    // held and n 3: 8 > 10 - 3, so the data is refused.
    if (n > buffer->maxBytes || buffer->bytes.size() > buffer->maxBytes - n)
        return 0;
    // The status is looked up only once the reply would pass maxErrorBytes. A status that cannot
    // be read counts as an error.
    if (buffer->handle && (n > buffer->maxErrorBytes || buffer->bytes.size() > buffer->maxErrorBytes - n)) {
        long status = 0;
        if (curl_easy_getinfo(buffer->handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
            return 0;
    }
    try {
        buffer->bytes.append(data, n);
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (const std::length_error&) {
        return 0;
    }
    return n;
}

bool CollectReplyInto(CURL* curl, CurlReplyBuffer& buffer) {
    if (curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CurlWriteToBuffer) != CURLE_OK ||
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &buffer) != CURLE_OK)
        return false;
    // At the largest size_t there is no cap to announce.
    if (buffer.maxBytes == static_cast<size_t>(-1))
        return true;
    // curl_off_t is signed, so a larger maxBytes is clamped to INT64_MAX.
    const auto cap = static_cast<curl_off_t>(std::min<uint64_t>(buffer.maxBytes, INT64_MAX));
    return curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, cap) == CURLE_OK;
}

size_t CurlReadFromBody(char* target, size_t size, size_t count, void* bodyHolder) {
    auto* holder = static_cast<CurlRequestBody*>(bodyHolder);
    // On overflow the wanted size saturates; the bytes left in the body bound n anyway.
    const size_t wanted =
        (count != 0 && size > static_cast<size_t>(-1) / count) ? static_cast<size_t>(-1) : size * count;
    const size_t left = holder->body.size() - holder->offset;
    const size_t n = std::min(wanted, left);
    if (n != 0)
        std::memcpy(target, holder->body.data() + holder->offset, n);
    // Once offset reaches the body's end, further calls return 0, which ends the upload.
    holder->offset += n;
    return n;
}

int CurlSeekBody(void* bodyHolder, curl_off_t offset, int origin) {
    auto* holder = static_cast<CurlRequestBody*>(bodyHolder);
    // Only absolute seeks within the body are taken; an offset equal to the size puts the body at
    // its end.
    if (origin != SEEK_SET || offset < 0 || static_cast<uint64_t>(offset) > holder->body.size())
        return CURL_SEEKFUNC_CANTSEEK;
    holder->offset = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
}

}  // namespace km
