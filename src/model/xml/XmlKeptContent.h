#pragma once
// What a project file holds that this version does not read: attributes,
// elements, comments, processing instructions and text. Kept beside the
// model object whose element held it and written back where it stood, so a
// file from a newer or foreign writer loses nothing through a load and a
// save. Only elements that held something unknown have an entry.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace km {

struct XmlKeptAttribute {
    std::string name;
    std::string value;  // unescaped; empty for a known attribute
    bool known = false;
};

// Unknown child nodes that stood together, each already serialized and
// separated by a NUL (which XML can never hold).
struct XmlKeptNodes {
    // The key of the last keyed sibling before them; kKeptAtStart before
    // any known element, kKeptAfterGroups after unkeyed known elements only.
    std::string anchor;
    std::string xml;
};

inline constexpr const char* kKeptAtStart = "";
inline constexpr const char* kKeptAfterGroups = "#";

struct XmlKeptElement {
    // The element's attributes in file order, known ones by name only; empty
    // when every attribute was known (they are then written in our order).
    std::vector<XmlKeptAttribute> attributes;
    std::vector<XmlKeptNodes> children;
    // Kept content of keyed children (iterations, stories, tasks,
    // resources), by key; repeated keys in file order.
    std::unordered_map<std::string, std::vector<std::unique_ptr<XmlKeptElement>>> keyed;

    bool Empty() const { return attributes.empty() && children.empty() && keyed.empty(); }
};

struct XmlKeptDocument {
    std::vector<std::string> beforeRoot;  // comments and instructions
    std::vector<std::string> afterRoot;
    // The root's own attributes and its children beside the project element
    // (anchor "" before it, "project" after it).
    XmlKeptElement root;
    XmlKeptElement project;
};

// Keys of keyed children: the element name and the value that matches the
// model object to it (its id as written, a resource's name).
inline std::string KeptKey(const char* element, const std::string& key) {
    std::string out(element);
    out += '\n';
    out += key;
    return out;
}

}  // namespace km
