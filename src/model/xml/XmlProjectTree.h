#pragma once
// Behind XMLSerializer: the kept libxml2 document of a project and the
// element readers and writers that bring it and the project in line. Only
// the XML code, its tests, benchmarks and fuzz targets include this.

#include <libxml/tree.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/xml/XMLSerializer.h"

namespace km {

class Iteration;
class Project;
class Resource;
class Story;
class Task;

class XmlProjectTree {
public:
    explicit XmlProjectTree(Project* project);
    ~XmlProjectTree();
    XmlProjectTree(const XmlProjectTree&) = delete;
    XmlProjectTree& operator=(const XmlProjectTree&) = delete;

    bool LoadFile(const std::string& path, std::FILE* file, int& code);
    bool Read(int& code);
    void Write();
    bool LacksProject() const;
    bool Compress(std::vector<uint8_t>& out) const;
    bool Decompress(std::span<const uint8_t> bytes);

    xmlDocPtr Document() const { return document_; }
    // Takes ownership of a parsed document (null keeps an empty one).
    void SetDocument(xmlDocPtr doc);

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

}  // namespace km
