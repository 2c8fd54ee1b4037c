/*
 * Decides from a document's first bytes whether its text must be turned into UTF-8, and from which
 * encoding, then passes the bytes through iconv piece by piece. Start checks byte-order marks and
 * zero-byte patterns for UCS-4 and UTF-16, and an EBCDIC signature whose declaration is read
 * through a probe conversion. Otherwise it reads the ASCII declaration, and it opens a converter
 * only when the bytes would not already mean ASCII. Decode works on the converter Start opened. It
 * drops the mark counted in skip_, carries a cut-off character in pending_ from call to call, and
 * flushes the converter on the last call.
 */
#include "model/xml/XmlTextDecoder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace km {

namespace {

using namespace std::string_view_literals;

// substr clamps to the text's length, so a text shorter than bytes compares unequal instead of
// failing.
bool StartsWith(std::string_view text, std::string_view bytes) {
    return text.substr(0, bytes.size()) == bytes;
}

// Casts through unsigned char because toupper on a negative char is undefined.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The encoding named by an XML declaration in ASCII at the text's start;
// empty without one.
std::string DeclaredEncoding(std::string_view text) {
    // Only a declaration at offset zero counts, so a byte-order mark must already be stripped
    // (Start passes the text after a UTF-8 mark).
    if (!StartsWith(text, "<?xml"))
        return {};
    // Cutting at "?>" keeps an 'encoding' further into the document from being read; with no "?>",
    // find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find("?>"));
    // For <?xml version="1.0" encoding='latin1'?>, this finds 'encoding', then the '=', skips
    // blanks, takes the opening quote and returns latin1.
    const size_t at = text.find("encoding");
    if (at == std::string_view::npos)
        return {};
    size_t i = text.find('=', at);
    if (i == std::string_view::npos)
        return {};
    ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
        return {};
    // The closing quote must match the opening one; an unclosed value gives empty, as if no
    // encoding were declared.
    const size_t end = text.find(text[i], i + 1);
    return end == std::string_view::npos ? std::string() : std::string(text.substr(i + 1, end - i - 1));
}

// Encodings the parser decodes itself in which every byte of ASCII stands
// for its own character and for nothing else: a declaration written in
// them can be screened as bytes.
bool KeepsAscii(const std::string& name) {
    // Matches by prefix after upper-casing: "iso-8859-15" and "windows-1252" both qualify,
    // "UTF-16" does not.
    const std::string upper = Upper(name);
    for (const char* prefix :
         {"UTF-8", "UTF8", "ISO-8859-", "ISO8859-", "ISO_8859-", "LATIN", "WINDOWS-125", "CP125"}) {
        if (StartsWith(upper, prefix))
            return true;
    }
    return upper == "US-ASCII" || upper == "ASCII";
}

// The declaration of an EBCDIC document, read with the code page whose
// letters all EBCDIC code pages share.
std::string EbcdicDeclaredEncoding(std::string_view head) {
    // If the probe cannot be opened the result is empty, and Start then falls back to IBM037.
    iconv_t probe = iconv_open("UTF-8", "IBM037");
    if (probe == reinterpret_cast<iconv_t>(-1))
        return {};
    // Each IBM037 byte becomes at most two UTF-8 bytes, so twice the input size is room enough.
    std::string text(head.size() * 2, '\0');
    char* in = const_cast<char*>(head.data());
    size_t inLeft = head.size();
    char* out = text.data();
    size_t outLeft = text.size();
    // The result is ignored: a byte the code page rejects only ends the conversion early, and what
    // was converted before it is still searched for the declaration.
    iconv(probe, &in, &inLeft, &out, &outLeft);
    iconv_close(probe);
    text.resize(text.size() - outLeft);
    return DeclaredEncoding(text);
}

}  // namespace

XmlTextDecoder::~XmlTextDecoder() {
    if (converter_ != kNone)
        iconv_close(converter_);
}

bool XmlTextDecoder::Start(std::string_view head) {
    std::string from;
    // The four-byte UCS-4LE mark is tested before the two-byte UTF-16LE mark it begins with; in
    // the other order it would be taken as UTF-16LE.
    if (StartsWith(head, "\x00\x00\xFE\xFF"sv))
        from = "UCS-4BE", skip_ = 4;
    else if (StartsWith(head, "\xFF\xFE\x00\x00"sv))
        from = "UCS-4LE", skip_ = 4;
    else if (StartsWith(head, "\x00\x00\x00<"sv))
        from = "UCS-4BE";
    else if (StartsWith(head, "<\x00\x00\x00"sv))
        from = "UCS-4LE";
    else if (StartsWith(head, "\xFE\xFF"sv))
        from = "UTF-16BE", skip_ = 2;
    else if (StartsWith(head, "\xFF\xFE"sv))
        from = "UTF-16LE", skip_ = 2;
    else if (StartsWith(head, "\x00<\x00?"sv))
        from = "UTF-16BE";
    else if (StartsWith(head, "<\x00?\x00"sv))
        from = "UTF-16LE";
    else if (StartsWith(head, "\x4C\x6F\xA7\x94"sv)) {
        // The named encoding is handed to iconv as spelled; a name iconv does not know makes Start
        // return false below.
        from = EbcdicDeclaredEncoding(head);
        if (from.empty())
            from = "IBM037";
    } else {
        // A UTF-8 mark is skipped here only for reading the declaration; skip_ stays 0.
        const size_t bom = StartsWith(head, "\xEF\xBB\xBF"sv) ? 3 : 0;
        // A zero byte this early is no text the parser reads as such.
        if (std::find(head.begin(), head.begin() + static_cast<long>(std::min<size_t>(head.size(), 4)),
                      '\0') != head.begin() + static_cast<long>(std::min<size_t>(head.size(), 4)))
            return false;
        const std::string declared = DeclaredEncoding(head.substr(bom));
        // With no declaration, or one that keeps ASCII, no converter opens: Transcoding() stays
        // false and the parser gets the bytes as they are.
        if (declared.empty() || KeepsAscii(declared))
            return true;
        from = declared;
    }
    // A misspelt or unsupported encoding name fails here, and Start returns false.
    converter_ = iconv_open("UTF-8", from.c_str());
    return converter_ != kNone;
}

bool XmlTextDecoder::Decode(std::string_view bytes, bool last, std::string& out) {
    // A mark may be split across pieces: with skip_ 2 and a first piece of one byte, one byte is
    // dropped now and one from the next piece.
    const size_t dropped = std::min(skip_, bytes.size());
    bytes.remove_prefix(dropped);
    skip_ -= dropped;
    // pending_ holds the tail of a character cut at the previous piece's end, so the new bytes
    // join it before conversion.
    pending_.append(bytes);
    char* in = pending_.data();
    size_t inLeft = pending_.size();
    // Output is produced in 4096-byte rounds; E2BIG only means a round's buffer filled, so the
    // loop appends it and goes on.
    char buffer[4096];
    while (inLeft > 0) {
        char* next = buffer;
        size_t room = sizeof buffer;
        const size_t rc = iconv(converter_, &in, &inLeft, &next, &room);
        out.append(buffer, static_cast<size_t>(next - buffer));
        // A result other than -1 means all input was converted, so inLeft is 0.
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        if (errno == EINVAL && !last)
            break;  // the rest of the character comes with the next bytes
        // EILSEQ, or EINVAL on the last piece, fails the whole decode.
        return false;
    }
    // Drops the converted bytes and keeps the unconverted tail for the next call.
    pending_.erase(0, pending_.size() - inLeft);
    if (last) {
        char* next = buffer;
        size_t room = sizeof buffer;
        // Null input asks iconv to write any closing shift sequence a stateful encoding needs.
        if (iconv(converter_, nullptr, nullptr, &next, &room) == static_cast<size_t>(-1))
            return false;
        out.append(buffer, static_cast<size_t>(next - buffer));
        // Bytes still pending after the last piece are a character cut off at the end, so the
        // decode fails.
        return pending_.empty();
    }
    return true;
}

}  // namespace km
