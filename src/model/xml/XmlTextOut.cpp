/*
 * Provides escaping helpers and a builder that writes an XML document into one string, element by
 * element. XmlTextOut keeps the open element names in open_ and, in startOpen_, whether the last
 * start tag still lacks its '>'. A start tag is closed lazily: an element ended before any content
 * becomes "<x .../>", otherwise it gets "</x>". Each BeginElement must be matched by one
 * EndElement, and attributes belong right after BeginElement, while the start tag is still open.
 */
#include "model/xml/XmlTextOut.h"

#include "core/Base64.h"
#include "model/xml/XmlValues.h"

namespace km {

// Copies runs of plain bytes at once and writes an entity for each special byte; line breaks and
// tabs become character references so a parser's attribute normalisation does not turn them into
// spaces.
void AppendEscapedAttribute(std::string& out, std::string_view value) {
    size_t plain = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char* entity = nullptr;
        switch (value[i]) {
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '&': entity = "&amp;"; break;
            case '"': entity = "&quot;"; break;
            case '\n': entity = "&#10;"; break;
            case '\r': entity = "&#13;"; break;
            case '\t': entity = "&#9;"; break;
            default: continue;
        }
        out.append(value, plain, i - plain);
        out += entity;
        plain = i + 1;
    }
    out.append(value, plain, value.size() - plain);
}

// Must agree with AppendEscapedAttribute: each entity's length minus the one byte it replaces,
// e.g. '"' becomes &quot; and adds 5, '\t' becomes &#9; and adds 3.
size_t EscapedAttributeLength(std::string_view value) {
    size_t length = value.size();
    for (char c : value) {
        switch (c) {
            case '<':
            case '>': length += 3; break;
            case '"': length += 5; break;
            case '&':
            case '\n':
            case '\r': length += 4; break;
            case '\t': length += 3; break;
            default: break;
        }
    }
    return length;
}

// Quotes need no escaping in text; '\r' becomes &#13; because a parser would turn a raw CR into a
// line feed.
void AppendEscapedText(std::string& out, std::string_view text) {
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '&': entity = "&amp;"; break;
            case '\r': entity = "&#13;"; break;
            default: continue;
        }
        out.append(text, plain, i - plain);
        out += entity;
        plain = i + 1;
    }
    out.append(text, plain, text.size() - plain);
}

std::string SafeXmlText(const std::string& text) {
    return IsXmlSafeText(text) ? text : MakeXmlSafeText(text);
}

// Only the whole-document form begins with the declaration.
XmlTextOut::XmlTextOut(bool indent) : indent_(indent) {
    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

// The empty names only widen Indent to the fragment's depth.
XmlTextOut::XmlTextOut(bool indent, size_t depth) : open_(depth, ""), indent_(indent) {}

void XmlTextOut::Indent() {
    if (indent_)
        out_.append(2 * open_.size(), ' ');
}

// With indent, the line ends after '>' so that children start on lines of their own.
void XmlTextOut::CloseStartTag() {
    if (!startOpen_)
        return;
    out_ += '>';
    if (indent_)
        out_ += '\n';
    startOpen_ = false;
}

void XmlTextOut::BeginElement(const char* name) {
    CloseStartTag();
    Indent();
    out_ += '<';
    out_ += name;
    // The pointer is stored, not copied, so the name must outlive the matching EndElement.
    open_.push_back(name);
    startOpen_ = true;
}

void XmlTextOut::Attribute(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    AppendEscapedAttribute(out_, value);
    out_ += '"';
}

// Writes the value unescaped; the caller must pass a value that AppendEscapedAttribute would leave
// unchanged.
void XmlTextOut::PlainAttribute(const char* name, const char* value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    out_ += value;
    out_ += '"';
}

void XmlTextOut::Base64Attribute(const char* name, const std::vector<uint8_t>& bytes) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    // Base64 holds no character that needs escaping, so it is appended directly.
    AppendBase64(out_, bytes.data(), bytes.size());
    out_ += '"';
}

void XmlTextOut::EndElement() {
    const char* name = open_.back();
    open_.pop_back();
    // Nothing was written since BeginElement, so the start tag closes itself.
    if (startOpen_) {
        out_ += "/>";
        startOpen_ = false;
    } else {
        Indent();
        out_ += "</";
        out_ += name;
        out_ += '>';
    }
    if (indent_)
        out_ += '\n';
}

void XmlTextOut::Node(std::string_view xml) {
    CloseStartTag();
    Indent();
    out_ += xml;
    // Without indent, a node outside every element (such as a comment before the root) still gets
    // a line of its own.
    if (indent_ || open_.empty())
        out_ += '\n';
}

void XmlTextOut::Fragment(std::string_view text) {
    CloseStartTag();
    // No indent and no line break: the piece was laid out at this depth when it was made.
    out_ += text;
}

void XmlTextOut::EndTopLevel() {
    // With indent every element already ends its line; the one-line form gets its final line break
    // here.
    if (!indent_)
        out_ += '\n';
}

}  // namespace km
