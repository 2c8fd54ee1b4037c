#pragma once
// Text in a Windows code page (as RTF's \'hh bytes carry it) decoded into
// UTF-16. Bytes that the code page does not map, a double-byte character
// cut off, and a code page this system has no converter for each read as
// U+FFFD; ASCII stays as it is.

#include <iconv.h>

#include <map>
#include <string>
#include <string_view>

namespace km {

// The code page of an RTF \fcharset value; 0 where the charset stands for
// the document's own code page (ANSI and DEFAULT).
int CodePageOfCharset(int charset);

// Whether the code page encodes characters in one or two bytes, and which
// first bytes begin a two-byte one.
bool IsLeadByte(int codePage, unsigned char byte);

// Keeps one converter per code page it met, for the life of a document's
// read. Hebrew (1255) comes out normalised (NFC): letters and their points,
// never the presentation forms the system's converter makes of them.
class CodePageDecoder {
public:
    CodePageDecoder() = default;
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    void Append(int codePage, std::string_view bytes, std::u16string& out);

private:
    void AppendConverted(int codePage, std::string_view bytes, std::u16string& out);
    iconv_t Converter(int codePage);

    std::map<int, iconv_t> converters_;
};

}  // namespace km
