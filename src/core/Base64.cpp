#include "core/Base64.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace km {

std::string Base64Encode(const void* bytes, size_t length) {
    std::string out;
    AppendBase64(out, bytes, length);
    return out;
}

void AppendBase64(std::string& out, const void* bytes, size_t length) {
    if (length == 0)
        return;
    const size_t start = out.size();
    // No room beyond the text: a text reserved to the byte keeps its memory.
    // EVP_EncodeBlock ends with a NUL, which lands on the string's own.
    out.resize(start + Base64Length(length), '\0');
    auto* in = static_cast<const unsigned char*>(bytes);
    auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);
    size_t written = 0;
    // EVP_EncodeBlock takes an int length: encode in chunks that are a
    // multiple of three bytes so that no padding appears in the middle.
    constexpr size_t kChunk = size_t(3) << 28;
    while (length > 0) {
        size_t n = length < kChunk ? length : kChunk;
        written += size_t(EVP_EncodeBlock(dst + written, in, int(n)));
        in += n;
        length -= n;
    }
    out.resize(start + written);
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
    std::vector<uint8_t> out((6 * text.size() + 7) / 8 + 3);
    if (text.empty() || text.size() > size_t(INT_MAX / 2))
        return {};
    std::unique_ptr<EVP_ENCODE_CTX, decltype(&EVP_ENCODE_CTX_free)> ctx(EVP_ENCODE_CTX_new(),
                                                                        &EVP_ENCODE_CTX_free);
    if (!ctx)
        return {};
    EVP_DecodeInit(ctx.get());
    int n = 0;
    int rc = EVP_DecodeUpdate(ctx.get(), out.data(), &n, reinterpret_cast<const unsigned char*>(text.data()),
                              int(text.size()));
    size_t total = n > 0 ? size_t(n) : 0;
    if (rc >= 0) {
        int tail = 0;
        if (EVP_DecodeFinal(ctx.get(), out.data() + total, &tail) == 1 && tail > 0)
            total += size_t(tail);
    }
    out.resize(total);
    return out;
}

}  // namespace km
