#include "server/SoapBase64.h"

#include <array>

namespace km {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBytesPerLine = 57;

constexpr int8_t kWhite = -2;
constexpr int8_t kInvalid = -1;
constexpr int8_t kPad = -3;

constexpr std::array<int8_t, 256> MakeDecodeTable()
{
    std::array<int8_t, 256> table{};
    for (auto& v : table)
        v = kInvalid;
    for (int i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    table[' '] = table['\t'] = table['\r'] = table['\n'] = kWhite;
    table['='] = kPad;
    return table;
}

constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

size_t SoapBase64Length(size_t count)
{
    return (count + 2) / 3 * 4 + count / kBytesPerLine * 2;
}

void AppendSoapBase64(std::string& out, const uint8_t* bytes, size_t count)
{
    const size_t start = out.size();
    out.resize(start + SoapBase64Length(count));
    char* p = out.data() + start;
    size_t i = 0;
    while (i < count) {
        const size_t lineStart = i;
        const size_t lineEnd = count - i >= kBytesPerLine ? i + kBytesPerLine : count;
        for (; i + 3 <= lineEnd; i += 3) {
            const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
            *p++ = kAlphabet[v >> 18];
            *p++ = kAlphabet[(v >> 12) & 63];
            *p++ = kAlphabet[(v >> 6) & 63];
            *p++ = kAlphabet[v & 63];
        }
        if (i < lineEnd) {  // the final partial group: one or two bytes
            const bool two = i + 1 < lineEnd;
            const uint32_t v = (uint32_t{bytes[i]} << 16) | (two ? uint32_t{bytes[i + 1]} << 8 : 0);
            *p++ = kAlphabet[v >> 18];
            *p++ = kAlphabet[(v >> 12) & 63];
            *p++ = two ? kAlphabet[(v >> 6) & 63] : '=';
            *p++ = '=';
            i = lineEnd;
        }
        if (lineEnd - lineStart == kBytesPerLine) {
            *p++ = '\r';
            *p++ = '\n';
        }
    }
}

bool Base64StreamDecoder::Feed(std::string_view text, std::vector<uint8_t>& out)
{
    for (unsigned char c : text) {
        const int8_t v = kDecode[c];
        if (v == kWhite)
            continue;
        if (v == kInvalid || ended_)
            return false;
        if (v == kPad) {
            // "=" may only stand in the last one or two places of a group.
            if (pending_ < 2)
                return false;
            ++padding_;
            ++pending_;
        } else {
            if (padding_ != 0)
                return false;
            bits_ = (bits_ << 6) | static_cast<uint32_t>(v);
            ++pending_;
        }
        if (pending_ == 4) {
            const uint32_t value = bits_ << (6 * padding_);
            out.push_back(static_cast<uint8_t>(value >> 16));
            if (padding_ < 2)
                out.push_back(static_cast<uint8_t>(value >> 8));
            if (padding_ < 1)
                out.push_back(static_cast<uint8_t>(value));
            ended_ = padding_ != 0;
            bits_ = 0;
            pending_ = 0;
            padding_ = 0;
        }
    }
    return true;
}

bool Base64StreamDecoder::Finish() const
{
    return pending_ == 0;
}

}  // namespace km
