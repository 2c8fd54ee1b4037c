/*
 * Rewrites groups of unkeyed repeated children in place. The constructor unlinks each child
 * element of the parent that IsElement matches to a group name into that group's pool, keeping
 * document order. Append and AppendTo take the first pooled element that Reshape can fit to the
 * wanted attributes, freeing each misfit on the way, or else create one. The destructor frees
 * whatever was never taken, so all appends belong between construction and destruction.
 */
#include "model/xml/XmlGroupWriter.h"

#include <cstring>

#include "model/xml/XmlElementAccess.h"

namespace km {

namespace {

const xmlChar* X(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// True when the element has no children and exactly these attributes in
// this order, each a single text node; their values are then updated.
bool Reshape(xmlNodePtr element, std::initializer_list<XmlAttributeValue> attributes)
{
    // A reused element must come out childless, as a new one would.
    if (element->children)
        return false;
    xmlAttrPtr attribute = element->properties;
    for (const XmlAttributeValue& wanted : attributes) {
        if (!attribute || attribute->ns || !xmlStrEqual(attribute->name, X(wanted.name)))
            return false;
        xmlNodePtr text = attribute->children;
        if (!text || text->type != XML_TEXT_NODE || text->next)
            return false;
        attribute = attribute->next;
    }
    if (attribute)
        return false;
    // Every attribute is checked before any value is touched. Example: wanted {date, "5"} fits
    // <workDay date="5"/> but not <workDay date="5" x="1"/>, whose extra attribute fails above.
    attribute = element->properties;
    for (const XmlAttributeValue& wanted : attributes) {
        xmlNodePtr text = attribute->children;
        // Only a differing value is rewritten, so an unchanged project keeps its text nodes as
        // they are.
        if (!text->content || !xmlStrEqual(text->content, X(wanted.value)))
            xmlNodeSetContent(text, X(wanted.value));
        attribute = attribute->next;
    }
    return true;
}

xmlNodePtr NewElement(xmlNodePtr parent, const char* name, std::initializer_list<XmlAttributeValue> attributes)
{
    xmlNodePtr element = xmlNewDocNode(parent->doc, nullptr, X(name), nullptr);
    for (const XmlAttributeValue& attribute : attributes)
        xmlNewProp(element, X(attribute.name), X(attribute.value));
    return element;
}

void FreeNode(xmlNodePtr node)
{
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

}  // namespace

XmlGroupWriter::XmlGroupWriter(xmlNodePtr parent, std::initializer_list<const char*> groups, bool fresh)
    : parent_(parent)
{
    for (const char* name : groups)
        pools_.push_back({name, {}});
    if (fresh)
        return;
    xmlNodePtr child = parent->children;
    while (child) {
        // Read before unlinking, since xmlUnlinkNode clears the node's sibling links.
        xmlNodePtr next = child->next;
        if (child->type == XML_ELEMENT_NODE) {
            for (Pool& pool : pools_) {
                if (IsElement(child, pool.name)) {
                    xmlUnlinkNode(child);
                    pool.nodes.push_back(child);
                    break;
                }
            }
        }
        child = next;
    }
}

XmlGroupWriter::~XmlGroupWriter()
{
    for (Pool& pool : pools_) {
        for (xmlNodePtr node : pool.nodes)
            FreeNode(node);
    }
}

xmlNodePtr XmlGroupWriter::Take(const char* name, std::initializer_list<XmlAttributeValue> attributes)
{
    for (Pool& pool : pools_) {
        if (std::strcmp(pool.name, name) != 0)
            continue;
        // Misfits are freed, not returned, so each pooled element is offered once, in file order.
        while (!pool.nodes.empty()) {
            xmlNodePtr node = pool.nodes.front();
            pool.nodes.pop_front();
            if (Reshape(node, attributes))
                return node;
            FreeNode(node);
        }
        break;
    }
    return nullptr;
}

xmlNodePtr XmlGroupWriter::Append(const char* name, std::initializer_list<XmlAttributeValue> attributes)
{
    return AppendTo(parent_, name, attributes);
}

xmlNodePtr XmlGroupWriter::AppendTo(xmlNodePtr parent, const char* name,
                                    std::initializer_list<XmlAttributeValue> attributes)
{
    xmlNodePtr element = Take(name, attributes);
    if (!element)
        element = NewElement(parent, name, attributes);
    // The group's old elements were unlinked, so appending puts the new ones after every other
    // child.
    return xmlAddChild(parent, element);
}

}  // namespace km
