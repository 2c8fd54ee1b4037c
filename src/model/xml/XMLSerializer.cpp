#include "model/xml/XMLSerializer.h"

#include "model/xml/XmlProjectTree.h"

#include <libxml/parser.h>

#include <cstring>

#include "core/XmlFile.h"
#include "model/Project.h"
#include "model/xml/ProjectXmlParse.h"
#include "model/xml/XmlElementAccess.h"
#include "model/xml/XmlValues.h"

namespace km {

namespace {

// Day data that a reader adds to bring a document in line with its
// calendars: a fixed amount plus a share per element, so that a small
// document cannot make the reader allocate without bound (a few task
// elements against a calendar of many work days).
constexpr uint64_t kBaseAllowance = uint64_t{64} << 20;
constexpr uint64_t kAllowancePerElement = 64;

uint64_t CountElements(xmlNodePtr root)
{
    uint64_t count = 0;
    xmlNodePtr node = root;
    while (node) {
        if (node->type == XML_ELEMENT_NODE)
            ++count;
        if (node->children && node->type == XML_ELEMENT_NODE) {
            node = node->children;
            continue;
        }
        while (node && node != root && !node->next)
            node = node->parent;
        if (!node || node == root)
            break;
        node = node->next;
    }
    return count;
}

}  // namespace

XmlProjectTree::XmlProjectTree(Project* project) : project_(project)
{
    NewEmptyDocument();
}

XmlProjectTree::~XmlProjectTree()
{
    FreeXmlDoc(document_);
}

void XmlProjectTree::NewEmptyDocument()
{
    FreeXmlDoc(document_);
    document_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
}

void XmlProjectTree::SetDocument(xmlDocPtr doc)
{
    if (!doc) {
        NewEmptyDocument();
        return;
    }
    FreeXmlDoc(document_);
    document_ = doc;
}

xmlNodePtr XmlProjectTree::ProjectElement() const
{
    xmlNodePtr node = SelectSingleNode(document_, "/kestrelmonde/project");
    return node && node->type == XML_ELEMENT_NODE ? node : nullptr;
}

bool XmlProjectTree::LacksProject() const
{
    return ProjectElement() == nullptr;
}

bool XmlProjectTree::LoadFile(const std::string& path, std::FILE* file, int& code)
{
    project_->Reset();
    FreeXmlDoc(document_);
    std::string text;
    xmlDocPtr doc = nullptr;
    if (ReadXmlFileText(path, file, text)) {
        doc = ParseProjectXml(text, path.empty() ? nullptr : path.c_str());
        // The text is no longer needed while the project is read.
        std::string().swap(text);
    }
    SetDocument(doc);
    if (!doc) {
        code = kXmlReadNoProject;
        return false;
    }
    return Read(code);
}

bool XmlProjectTree::Read(int& code)
{
    project_->Reset();
    xmlNodePtr element = ProjectElement();
    if (!element) {
        code = kXmlReadNoProject;
        return false;
    }
    std::string scratch;
    if (const char* version = FindAttributeValue(element, "xmlVersion", scratch)) {
        if (ParseXmlInt(version) > 1) {
            code = kXmlReadNewerVersion;
            return false;
        }
    }
    allowance_ = kBaseAllowance + kAllowancePerElement * CountElements(xmlDocGetRootElement(document_));
    if (!ReadProject(*project_, element)) {
        project_->Reset();
        code = kXmlReadNoProject;
        return false;
    }
    project_->ConformDayData();
    project_->isNew = false;
    code = kXmlReadOk;
    return true;
}

bool XmlProjectTree::Spend(uint64_t bytes)
{
    if (bytes > allowance_)
        return false;
    allowance_ -= bytes;
    return true;
}

void XmlProjectTree::Write()
{
    xmlNodePtr element = ProjectElement();
    bool fresh = false;
    if (!element) {
        xmlNodePtr root = xmlNewDocNode(document_, nullptr, reinterpret_cast<const xmlChar*>("kestrelmonde"), nullptr);
        if (xmlNodePtr old = xmlDocSetRootElement(document_, root))
            xmlFreeNode(old);
        element = AppendElement(root, "project");
        fresh = true;
    }
    WriteProject(*project_, element, fresh);
}

void XmlProjectTree::RemoveChildren(xmlNodePtr parent, const char* name)
{
    xmlNodePtr child = parent->children;
    while (child) {
        xmlNodePtr next = child->next;
        if (IsElement(child, name)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
}

xmlNodePtr XmlProjectTree::FindChildByAttribute(xmlNodePtr parent, const char* elementName,
                                               const char* attributeName, std::string_view value)
{
    std::string scratch;
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (!IsElement(child, elementName))
            continue;
        const char* text = FindAttributeValue(child, attributeName, scratch);
        if (text && value == text)
            return child;
    }
    return nullptr;
}

xmlNodePtr XmlProjectTree::FindNextSiblingElement(xmlNodePtr element, const char* name)
{
    for (xmlNodePtr node = element->next; node; node = node->next) {
        if (IsElement(node, name))
            return node;
    }
    return nullptr;
}

void XmlProjectTree::SetFloatAttribute(xmlNodePtr element, const char* name, float value)
{
    WriteRealAttribute(element, name, value, false);
}

// ---- XMLSerializer: the public face of the tree ----

XMLSerializer::XMLSerializer(Project* project) : tree_(std::make_unique<XmlProjectTree>(project)) {}

XMLSerializer::~XMLSerializer() = default;

std::shared_ptr<XMLSerializer> XMLSerializer::NewDocument(Project* project)
{
    return std::make_shared<XMLSerializer>(project);
}

bool XMLSerializer::LoadFile(const std::string& path, std::FILE* file, int& code)
{
    return tree_->LoadFile(path, file, code);
}

bool XMLSerializer::Read(int& code)
{
    return tree_->Read(code);
}

void XMLSerializer::Write()
{
    tree_->Write();
}

bool XMLSerializer::LacksProject() const
{
    return tree_->LacksProject();
}

bool XMLSerializer::Compress(std::vector<uint8_t>& out) const
{
    return tree_->Compress(out);
}

bool XMLSerializer::Decompress(std::span<const uint8_t> bytes)
{
    return tree_->Decompress(bytes);
}

bool XMLSerializer::Dump(bool compress, std::string& out) const
{
    return DumpXml(tree_->Document(), compress, out);
}

}  // namespace km
