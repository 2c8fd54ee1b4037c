#pragma once
// The text of a project file as the XML parser will read it. A document in
// UTF-16, UCS-4, EBCDIC or in an encoding its declaration names whose bytes
// do not stand for ASCII's characters is turned into UTF-8 before the
// parser (and the screen in front of it) sees it, so that what the screen
// refuses cannot slip by in another encoding. UTF-8 and the code pages that
// keep ASCII's bytes pass unchanged, for the parser to decode.

#include <iconv.h>

#include <string>
#include <string_view>

namespace km {

// The bytes the encoding is told from: the byte-order mark or first
// characters and the XML declaration.
constexpr size_t kXmlHeadBytes = 512;

class XmlTextDecoder {
public:
    XmlTextDecoder() = default;
    ~XmlTextDecoder();
    XmlTextDecoder(const XmlTextDecoder&) = delete;
    XmlTextDecoder& operator=(const XmlTextDecoder&) = delete;

    // Decides from the document's first bytes (up to kXmlHeadBytes, fewer
    // only for a shorter document); false for an encoding that cannot be
    // decoded.
    bool Start(std::string_view head);
    // True when the parser is to get UTF-8 from Decode, with the
    // declaration's encoding ignored.
    bool Transcoding() const { return converter_ != kNone; }
    // Appends the UTF-8 of the next bytes to out (a character may be split
    // between calls); last after the final bytes. False on bytes the
    // encoding does not allow and on a character cut off at the end.
    bool Decode(std::string_view bytes, bool last, std::string& out);

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

    iconv_t converter_ = kNone;
    // Bytes to drop before decoding: a byte-order mark.
    size_t skip_ = 0;
    std::string pending_;
};

}  // namespace km
