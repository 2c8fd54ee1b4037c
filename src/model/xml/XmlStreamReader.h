#pragma once
// Reads a project file in one pass over libxml2's streaming reader: the
// model is built as the elements go by, and whatever is not known here is
// kept beside the object it belongs to. Nothing of the file stays in memory
// but that kept content, which is capped against the bytes given.

#include <cstdint>
#include <string_view>

#include "model/ReadResult.h"

namespace km {

class Project;
struct XmlKeptDocument;

// The bytes given to a read, as they come: plain XML text, a gzip stream
// (a compressed project file) or a zlib stream (the server form) that is
// inflated while it is parsed, up to inflateLimit bytes of text.
struct XmlReadSource {
    enum class Kind { Plain, Gzip, Zlib };
    Kind kind = Kind::Plain;
    std::string_view bytes;
    uint64_t inflateLimit = 0;
};

// Deepest element nesting a file may use. Our own files nest six deep, the
// selected-node chain as deep as the project tree; what a newer writer
// adds is kept, but a chain of hundreds of thousands of elements is no
// project and would only grow the parser's stacks.
constexpr int kMaxXmlDepth = 1 << 17;

// A file with a single node (a value, a text, a comment) longer than this
// many bytes of UTF-8 is read again through libxml2's pull parser, within
// the same bounds, since the streaming parser takes quadratic time over
// such a node. Tests lower it to send small files that way; 0 restores the
// default (9 MiB).
void SetXmlLongNodeBytes(uint64_t bytes);

// Reads the project of the source into project (reset first) and its
// unknown content into kept (cleared first). The result's code:
// kXmlReadOk, kXmlReadNoProject (not a project file, broken, or beyond a
// bound), kXmlReadNewerVersion; its text says where and why a read failed
// (the parser's line and complaint, or the element). On failure project
// and kept are left empty, and wellFormed (when given) tells a text that
// parsed to its end but holds no project from one that is no XML, was
// cut off, or was given up before its end (another root, a second
// <project> element).
ReadResult ReadProjectXml(const XmlReadSource& source, Project& project, XmlKeptDocument& kept,
                          bool* wellFormed = nullptr);

}  // namespace km
