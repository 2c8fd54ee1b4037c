#pragma once
// Rewrites the groups of repeated child elements that have no key (day
// lists, day records, assignees...): the result is the same as removing
// every element of the groups and appending the new ones after all other
// children, but an old element that already has exactly the attributes of
// a new one is reused with its values updated, so an unchanged project
// saves without building its largest lists anew.

#include <libxml/tree.h>

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace km {

struct XmlAttributeValue {
    const char* name;
    const char* value;
};

class XmlGroupWriter {
public:
    // fresh: the parent was just created and holds nothing to reuse.
    XmlGroupWriter(xmlNodePtr parent, std::initializer_list<const char*> groups, bool fresh);
    ~XmlGroupWriter();
    XmlGroupWriter(const XmlGroupWriter&) = delete;
    XmlGroupWriter& operator=(const XmlGroupWriter&) = delete;

    // Appends an element of one of the groups with these attributes, in
    // this order, and no children.
    xmlNodePtr Append(const char* name, std::initializer_list<XmlAttributeValue> attributes);
    // The same below another element of the groups (a chain).
    xmlNodePtr AppendTo(xmlNodePtr parent, const char* name, std::initializer_list<XmlAttributeValue> attributes);

private:
    struct Pool {
        const char* name;
        std::deque<xmlNodePtr> nodes;
    };

    xmlNodePtr Take(const char* name, std::initializer_list<XmlAttributeValue> attributes);

    xmlNodePtr parent_;
    std::vector<Pool> pools_;
};

}  // namespace km
