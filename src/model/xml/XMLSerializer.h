#pragma once
// The project XML format ("kstz" and "kstt" files and the server's XML
// form). A serializer is bound to one project and keeps the XML document
// the project was read from; writing updates that document in place, so
// whatever this version does not know (attributes, elements, comments)
// survives a load and a save.

#include <libxml/tree.h>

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

    xmlDocPtr Document() const { return document_; }
    // Takes ownership of a parsed document (null keeps an empty one).
    void SetDocument(xmlDocPtr doc);

    std::string ToXmlText(const std::string& text) const { return text; }
    std::string FromXmlText(const std::string& text) const { return text; }

    // Tree helpers of the writers.
    static void RemoveChildren(xmlNodePtr parent, const char* name);
    static xmlNodePtr FindChildByAttribute(xmlNodePtr parent, const char* elementName,
                                           const char* attributeName, std::string_view value);
    static xmlNodePtr FindNextSiblingElement(xmlNodePtr element, const char* name);
    static void SetFloatAttribute(xmlNodePtr element, const char* name, float value);

private:
    void NewEmptyDocument();
    xmlNodePtr ProjectElement() const;

    // Element readers; false when the document asks for more day data than
    // its size allows.
    bool ReadProject(Project& project, xmlNodePtr element);
    bool ReadIteration(Iteration& iteration, xmlNodePtr element);
    bool ReadResource(Resource& resource, xmlNodePtr element);
    bool ReadStory(Story& story, xmlNodePtr element);
    bool ReadTask(Task& task, xmlNodePtr element);
    bool Spend(uint64_t bytes);

    // Element writers; fresh: the element was just created and has no
    // attributes yet.
    void WriteProject(const Project& project, xmlNodePtr element, bool fresh);
    void WriteIteration(const Iteration& iteration, xmlNodePtr element, bool fresh);
    void WriteResource(const Resource& resource, xmlNodePtr element, bool fresh);
    void WriteStory(const Story& story, xmlNodePtr element, bool fresh);
    void WriteTask(const Task& task, xmlNodePtr element, bool fresh);
    void WriteIterationList(const Project& project, xmlNodePtr parent, bool freshParent);
    void WriteStoryList(const Iteration& iteration, xmlNodePtr parent, bool freshParent);
    void WriteResourceList(const Iteration& iteration, xmlNodePtr parent, bool freshParent);
    void WriteTaskList(const Story& story, xmlNodePtr parent, bool freshParent);

    Project* project_;
    xmlDocPtr document_ = nullptr;
    bool utf8Model_ = true;
    // Bytes of day data a read may still add beyond what the document
    // itself spells out.
    uint64_t allowance_ = 0;
};

using XMLSerializerPtr = std::shared_ptr<XMLSerializer>;

}  // namespace km
