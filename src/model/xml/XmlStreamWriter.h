#pragma once
// Writes a whole project file from the model and the content kept from the
// file it was read from: known attributes in our order (or in the file's,
// where it held unknown ones among them), kept nodes where they stood.

#include <functional>
#include <string>

namespace km {

class Project;
struct XmlKeptDocument;

// indent: a file's layout (one element per line); otherwise one line, the
// text of the server form. False only when memory runs out.
bool WriteProjectXml(const Project& project, const XmlKeptDocument& kept, bool indent, std::string& out);

// Takes the text in order, piece by piece, and may move each piece away;
// false stops the writing.
using XmlChunkSink = std::function<bool(std::string&)>;
// The same text handed on as it is made, so that it can be written (and
// digested, compressed) while the rest is still being built. False when
// memory runs out or the sink refused a piece.
bool WriteProjectXml(const Project& project, const XmlKeptDocument& kept, bool indent,
                     const XmlChunkSink& sink);

}  // namespace km
