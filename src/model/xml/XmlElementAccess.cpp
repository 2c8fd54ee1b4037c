/*
 * Reads and writes the unqualified attributes of libxml2 elements for the project serializer.
 * Every reader goes through FindAttributeValue. It returns a pointer into the attribute's own text
 * node when the value is a single text node, and otherwise joins the value into the caller's
 * scratch string. An absent attribute reads as empty text, 0 or false. Every writer goes through
 * WriteAttribute. On a kept element it leaves an equal value untouched and sets a changed one in
 * place; on a fresh element it appends without searching.
 */
#include "model/xml/XmlElementAccess.h"

#include <cstring>

#include "core/XmlFile.h"
#include "model/xml/XmlValues.h"

namespace km {

namespace {

const xmlChar* X(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// Only attributes with no namespace match, and the first such attribute with the name wins.
xmlAttrPtr FindAttribute(xmlNodePtr element, const char* name)
{
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
        if (attribute->ns == nullptr && xmlStrEqual(attribute->name, X(name)))
            return attribute;
    }
    return nullptr;
}

// The text of an attribute that is a single text node, as it stands.
const xmlChar* PlainValue(xmlAttrPtr attribute)
{
    // No children reads as empty text. A non-text child or several children give null, so that the
    // caller builds the joined value.
    xmlNodePtr child = attribute->children;
    if (!child)
        return X("");
    if (child->type == XML_TEXT_NODE && !child->next)
        return child->content ? child->content : X("");
    return nullptr;
}

}  // namespace

const char* FindAttributeValue(xmlNodePtr element, const char* name, std::string& scratch)
{
    xmlAttrPtr attribute = FindAttribute(element, name);
    if (!attribute)
        return nullptr;
    // The pointer refers to the node's own text, so it is valid only while the attribute stays
    // unchanged.
    if (const xmlChar* value = PlainValue(attribute))
        return reinterpret_cast<const char*>(value);
    // Parsed documents never declare entities, so this only joins text.
    scratch = GetXmlStringAttribute(element, name);
    return scratch.c_str();
}

std::string ReadTextAttribute(xmlNodePtr element, const char* name)
{
    std::string scratch;
    const char* value = FindAttributeValue(element, name, scratch);
    return value ? std::string(value) : std::string();
}

int32_t ReadIntAttribute(xmlNodePtr element, const char* name)
{
    std::string scratch;
    const char* value = FindAttributeValue(element, name, scratch);
    return value ? ParseXmlInt(value) : 0;
}

int64_t ReadInt64Attribute(xmlNodePtr element, const char* name)
{
    std::string scratch;
    const char* value = FindAttributeValue(element, name, scratch);
    return value ? ParseXmlInt64(value) : 0;
}

float ReadRealAttribute(xmlNodePtr element, const char* name)
{
    std::string scratch;
    const char* value = FindAttributeValue(element, name, scratch);
    return value ? ParseXmlReal(value) : 0.0f;
}

// "1" and any letter case of "true" read as true. Everything else, including "0", reads as false.
bool ReadFlagAttribute(xmlNodePtr element, const char* name)
{
    std::string scratch;
    const char* value = FindAttributeValue(element, name, scratch);
    if (!value)
        return false;
    if (std::strcmp(value, "1") == 0)
        return true;
    return xmlStrcasecmp(X(value), X("true")) == 0;
}

void WriteAttribute(xmlNodePtr element, const char* name, const char* value, bool fresh)
{
    if (!fresh) {
        if (xmlAttrPtr attribute = FindAttribute(element, name)) {
            // A value that is not one plain text node gives null here, so it is always rewritten.
            const xmlChar* current = PlainValue(attribute);
            if (current && xmlStrEqual(current, X(value)))
                return;
            xmlSetProp(element, X(name), X(value));
            return;
        }
    }
    // fresh skips the search, so the caller must be sure that the attribute is absent; here it is
    // appended as a new property.
    xmlNewProp(element, X(name), X(value));
}

void WriteTextAttribute(xmlNodePtr element, const char* name, const std::string& text, bool fresh)
{
    if (IsXmlSafeText(text)) {
        WriteAttribute(element, name, text.c_str(), fresh);
        return;
    }
    WriteAttribute(element, name, MakeXmlSafeText(text).c_str(), fresh);
}

void WriteIntAttribute(xmlNodePtr element, const char* name, int64_t value, bool fresh)
{
    XmlNumberText text;
    WriteAttribute(element, name, FormatXmlInt(value, text), fresh);
}

void WriteRealAttribute(xmlNodePtr element, const char* name, float value, bool fresh)
{
    XmlNumberText text;
    WriteAttribute(element, name, FormatXmlReal(value, text), fresh);
}

void WriteFlagAttribute(xmlNodePtr element, const char* name, bool value, bool fresh)
{
    WriteAttribute(element, name, value ? "true" : "false", fresh);
}

xmlNodePtr AppendElement(xmlNodePtr parent, const char* name)
{
    // Not xmlNewChild: that would put the child into the parent's namespace.
    xmlNodePtr child = xmlNewDocNode(parent->doc, nullptr, X(name), nullptr);
    // Returns null when the node cannot be created.
    return child ? xmlAddChild(parent, child) : nullptr;
}

}  // namespace km
