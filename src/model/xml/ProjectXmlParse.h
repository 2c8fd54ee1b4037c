#pragma once
// Parsing of project XML text, which may hold values far larger than the
// parser's default limits (a story's rich text with pictures), but never
// entity declarations.

#include <libxml/tree.h>

#include <string_view>

namespace km {

// A document, or null for text that is not a well-formed project file or
// that declares entities. Whitespace between elements is not kept, so that
// a saved file is indented afresh each time.
xmlDocPtr ParseProjectXml(std::string_view text, const char* url = nullptr);

// Options of the parse above, for documents parsed elsewhere to match.
int ProjectXmlParseOptions();

}  // namespace km
