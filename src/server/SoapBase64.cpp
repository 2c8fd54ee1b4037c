/*
 * Encodes blobs into the service's base64 layout and decodes replies piece by piece. Encoding
 * sizes the output once with SoapBase64Length and then fills it in place: whole 57-byte lines with
 * CR LF, the remaining whole groups, and a padded tail. Decoding classifies each character through
 * a 256-entry table as a 6-bit value, white space, padding or invalid. Base64StreamDecoder keeps
 * an unfinished group across Feed calls, so the text may be split anywhere, and Finish reports
 * whether a group was left open.
 */
#include "server/SoapBase64.h"

#include <array>

namespace km {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kBytesPerLine = 57;

// Negative markers, so that every value from 0 to 63 stands for itself in the table.
constexpr int8_t kWhite = -2;
constexpr int8_t kInvalid = -1;
constexpr int8_t kPad = -3;

constexpr std::array<int8_t, 256> MakeDecodeTable() {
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

size_t SoapBase64Length(size_t count) {
    // A CR LF follows every complete 57-byte line, even the last: 57 bytes give 76 + 2 = 78
    // characters, 58 bytes give 80 + 2 = 82.
    return (count + 2) / 3 * 4 + count / kBytesPerLine * 2;
}

// Encodes whole groups of three bytes; the indexes keep the compiler from
// assuming that target and source overlap.
void EncodeGroups(const uint8_t* __restrict source, size_t groups, char* __restrict target) {
    for (size_t g = 0; g < groups; ++g) {
        const uint32_t v =
            (uint32_t{source[3 * g]} << 16) | (uint32_t{source[3 * g + 1]} << 8) | source[3 * g + 2];
        target[4 * g] = kAlphabet[v >> 18];
        target[4 * g + 1] = kAlphabet[(v >> 12) & 63];
        target[4 * g + 2] = kAlphabet[(v >> 6) & 63];
        target[4 * g + 3] = kAlphabet[v & 63];
    }
}

void AppendSoapBase64(std::string& out, const uint8_t* bytes, size_t count) {
    const size_t start = out.size();
    out.resize(start + SoapBase64Length(count));
    char* p = out.data() + start;
    const size_t fullLines = count / kBytesPerLine;
    for (size_t line = 0; line < fullLines; ++line) {
        // 57 bytes are 19 groups, or 76 characters, so CR LF lands at offsets 76 and 77.
        EncodeGroups(bytes + line * kBytesPerLine, kBytesPerLine / 3, p);
        p[76] = '\r';
        p[77] = '\n';
        p += 78;
    }
    const uint8_t* rest = bytes + fullLines * kBytesPerLine;
    const size_t restCount = count - fullLines * kBytesPerLine;
    EncodeGroups(rest, restCount / 3, p);
    p += restCount / 3 * 4;
    const size_t tail = restCount % 3;  // the final partial group: one or two bytes
    // One leftover byte yields two characters and "==", two yield three characters and "=".
    if (tail != 0) {
        const uint8_t* last = rest + restCount - tail;
        const uint32_t v = (uint32_t{last[0]} << 16) | (tail == 2 ? uint32_t{last[1]} << 8 : 0);
        p[0] = kAlphabet[v >> 18];
        p[1] = kAlphabet[(v >> 12) & 63];
        p[2] = tail == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        p[3] = '=';
    }
}

bool Base64StreamDecoder::Feed(std::string_view text, std::vector<uint8_t>& out) {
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
            // A data character after a "=" in the same group is rejected.
            if (padding_ != 0)
                return false;
            bits_ = (bits_ << 6) | static_cast<uint32_t>(v);
            ++pending_;
        }
        if (pending_ == 4) {
            // Each "=" stands for six missing bits; shifting by them puts the received bits back
            // at the top of 24, so two "=" leave one byte and one "=" leaves two.
            const uint32_t value = bits_ << (6 * padding_);
            out.push_back(static_cast<uint8_t>(value >> 16));
            if (padding_ < 2)
                out.push_back(static_cast<uint8_t>(value >> 8));
            if (padding_ < 1)
                out.push_back(static_cast<uint8_t>(value));
            // Once a padded group has closed, any later character other than white space fails at
            // the ended_ check.
            ended_ = padding_ != 0;
            bits_ = 0;
            pending_ = 0;
            padding_ = 0;
        }
    }
    return true;
}

// The state of ended_ is not checked here: text that ends after a padded group is complete.
bool Base64StreamDecoder::Finish() const {
    return pending_ == 0;
}

}  // namespace km
