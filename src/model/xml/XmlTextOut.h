#pragma once
// Builds XML text element by element, escaped and laid out the way
// libxml2 writes a document: one element per line indented by two spaces,
// or everything on one line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace km {

void AppendEscapedAttribute(std::string& out, std::string_view value);
// The length AppendEscapedAttribute adds for `value`.
size_t EscapedAttributeLength(std::string_view value);
void AppendEscapedText(std::string& out, std::string_view text);

// The text of a user value as the file holds it (see MakeXmlSafeText).
std::string SafeXmlText(const std::string& text);

class XmlTextOut {
public:
    explicit XmlTextOut(bool indent);
    // A piece of a document to be put in at `depth` open elements (see
    // Fragment): no declaration, indented as it will stand.
    XmlTextOut(bool indent, size_t depth);

    void BeginElement(const char* name);
    // value is escaped; a value known to need no escaping may use Plain.
    void Attribute(std::string_view name, std::string_view value);
    void PlainAttribute(const char* name, const char* value);
    // The bytes in Base64, written straight into the text.
    void Base64Attribute(const char* name, const std::vector<uint8_t>& bytes);
    // Room for `more` characters: a text of many megabytes is then written
    // once, instead of copied at each growth with the old copy beside it.
    void Reserve(size_t more) { out_.reserve(out_.size() + more); }
    void EndElement();
    // A node kept as text: on a line of its own at the current level.
    void Node(std::string_view xml);
    // The text of a piece made at the current depth.
    void Fragment(std::string_view text);
    // After the root and the nodes around it.
    void EndTopLevel();

    std::string& Text() { return out_; }

private:
    void CloseStartTag();
    void Indent();

    std::string out_;
    std::vector<const char*> open_;
    bool indent_;
    bool startOpen_ = false;
};

}  // namespace km
