#pragma once
// Fast attribute and child access on libxml2 elements for the project
// serializer: attribute values are read where they stand, without copies,
// and an attribute is only rewritten when its value changes.

#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace km {

inline bool IsElement(xmlNodePtr node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

// The attribute's value, or null when the element has no such attribute.
// scratch holds the value when it is not one plain text node.
const char* FindAttributeValue(xmlNodePtr element, const char* name, std::string& scratch);

// Value readers over FindAttributeValue, with the defaults of absent values.
std::string ReadTextAttribute(xmlNodePtr element, const char* name);
int32_t ReadIntAttribute(xmlNodePtr element, const char* name);
int64_t ReadInt64Attribute(xmlNodePtr element, const char* name);
float ReadRealAttribute(xmlNodePtr element, const char* name);
bool ReadFlagAttribute(xmlNodePtr element, const char* name);

// Sets an attribute: an existing one keeps its place and is left alone
// when it already holds the value; a missing one is appended. fresh: the
// element has no attributes of the writers yet, so no search is needed.
void WriteAttribute(xmlNodePtr element, const char* name, const char* value, bool fresh);
// User text, made fit for XML first when it needs it.
void WriteTextAttribute(xmlNodePtr element, const char* name, const std::string& text, bool fresh);
void WriteIntAttribute(xmlNodePtr element, const char* name, int64_t value, bool fresh);
void WriteRealAttribute(xmlNodePtr element, const char* name, float value, bool fresh);
void WriteFlagAttribute(xmlNodePtr element, const char* name, bool value, bool fresh);

xmlNodePtr AppendElement(xmlNodePtr parent, const char* name);

}  // namespace km
