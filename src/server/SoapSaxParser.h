#pragma once
// Streams an XML reply through libxml2's push parser into a small event
// interface. Replies come from the network, so the parser never loads
// anything, expands no entity and refuses any document type declaration;
// text nodes may be large (a whole project arrives as one Base64 text).

#include <span>
#include <string_view>

#include "server/ReadStreamOnString.h"

namespace km {

class SaxHandler {
public:
    struct Attribute {
        std::string_view localName;
        std::string_view nsUri;
        std::string_view value;
    };

    virtual ~SaxHandler() = default;
    // Each returns false to stop the parse as a failure.
    virtual bool StartElement(std::string_view localName, std::string_view nsUri,
                              std::span<const Attribute> attributes) = 0;
    virtual bool EndElement() = 0;
    // Text and CDATA, in pieces.
    virtual bool Characters(std::string_view text) = 0;
};

// True when the stream held one well-formed document and the handler
// accepted every event. Reads the stream to its end.
bool ParseXmlStream(ReadStreamOnString& stream, SaxHandler& handler);

}  // namespace km
