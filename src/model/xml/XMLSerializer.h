#pragma once
// The project XML format ("kstz" and "kstt" files and the server's XML
// form). A serializer is bound to one project and keeps the XML document
// the project was read from; writing updates that document in place, so
// whatever this version does not know (attributes, elements, comments)
// survives a load and a save.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace km {

class Iteration;
class Project;
class Resource;
class Story;
class Task;

// Read results shared with the binary reader and turned into messages by
// ShowProjectReadError.
constexpr int kXmlReadOk = 0;
constexpr int kXmlReadNoProject = 996;
constexpr int kXmlReadNewerVersion = 998;

class XmlProjectTree;

class XMLSerializer {
public:
    explicit XMLSerializer(Project* project);
    ~XMLSerializer();
    XMLSerializer(const XMLSerializer&) = delete;
    XMLSerializer& operator=(const XMLSerializer&) = delete;

    static std::shared_ptr<XMLSerializer> NewDocument(Project* project);

    // Loads a project file of either XML kind (gzip is recognised by its
    // first bytes) into the bound project. file: an open file read from its
    // start, or null to open path.
    bool LoadFile(const std::string& path, std::FILE* file, int& code);
    // Reads the bound project from the kept document.
    bool Read(int& code);
    // Brings the kept document up to date from the bound project.
    void Write();
    // True when the kept document does not hold exactly one project element.
    bool LacksProject() const;

    // The server form: the document's UTF-8 text, length first, deflated.
    bool Compress(std::vector<uint8_t>& out) const;
    bool Decompress(std::span<const uint8_t> bytes);

    // The kept document as a file holds it (UTF-8, indented), gzip-compressed
    // with compress.
    bool Dump(bool compress, std::string& out) const;

    std::string ToXmlText(const std::string& text) const { return text; }
    std::string FromXmlText(const std::string& text) const { return text; }

    // The kept document and its element readers and writers; only the XML
    // code and its tests include XmlProjectTree.h, so libxml2 stays out of
    // every other layer.
    XmlProjectTree& Tree() const { return *tree_; }

private:
    std::unique_ptr<XmlProjectTree> tree_;
};

using XMLSerializerPtr = std::shared_ptr<XMLSerializer>;

}  // namespace km
