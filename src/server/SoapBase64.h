#pragma once
// Base64 as the web service carries blobs: the standard alphabet with "="
// padding, a CR LF after every complete run of 57 bytes (76 characters).
// Replies are decoded piece by piece as the parser hands them over, so a
// download of tens of MB is never held twice as text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace km {

// Characters that AppendSoapBase64 writes for count bytes.
size_t SoapBase64Length(size_t count);
void AppendSoapBase64(std::string& out, const uint8_t* bytes, size_t count);

class Base64StreamDecoder {
public:
    // Appends the bytes of text to out; white space is skipped. False on a
    // character outside the alphabet or on data after the padding.
    bool Feed(std::string_view text, std::vector<uint8_t>& out);
    // False when the text ended inside a group of four.
    bool Finish() const;

private:
    uint32_t bits_ = 0;
    int pending_ = 0;     // characters of the current group of four
    int padding_ = 0;     // "=" seen in the current group
    bool ended_ = false;  // a padded group closed the data
};

}  // namespace km
