#pragma once
// Helpers around libxml2 documents: attributes, children, XPath, and whole
// files that may be gzip-compressed.

#include <libxml/tree.h>

#include <cstdio>
#include <string>

namespace km {

// libxml2's process-wide state: set up once at start, before any thread
// parses, and released at exit.
void InitXmlLibrary();
void CleanupXmlLibrary();

std::string GetXmlStringAttribute(xmlNodePtr element, const char* name);
bool GetXmlBoolAttribute(xmlNodePtr element, const char* name);
xmlNodePtr FindChildElement(xmlNodePtr element, const char* name);
xmlNodePtr SelectSingleNode(xmlDocPtr doc, const char* xpath);
void FreeXmlDoc(xmlDocPtr& slot);

// file: an open file to read from its start, or nullptr to open path. The
// parser's result (null on a parse error) overwrites the slot, so free what
// it held first; failures before parsing leave it untouched.
bool LoadXmlFile(const std::string& path, std::FILE* file, xmlDocPtr& slot);
// The text that LoadXmlFile parses: the file's content, gzip inflated within
// kMaxInflatedBytes. For readers that parse it with options of their own.
bool ReadXmlFileText(const std::string& path, std::FILE* file, std::string& text);
// The same, false where the inflated text would pass inflateLimit bytes.
bool ReadXmlFileText(const std::string& path, std::FILE* file, std::string& text, size_t inflateLimit);
// The file's bytes as they are (a compressed file stays compressed), for
// readers that stream them.
bool ReadXmlFileBytes(const std::string& path, std::FILE* file, std::string& bytes);
// Parses XML (plain or gzip) from memory without network or entities.
xmlDocPtr ParseXmlBytes(const std::string& bytes, const std::string& url = {});
// file: an open file to write from its start, or nullptr to replace path
// safely (temporary file in the same folder, renamed over the target).
bool SaveXmlFile(xmlDocPtr doc, std::FILE* file, const std::string& path, bool compress);
// The dump (UTF-8, indented), optionally gzip-compressed.
bool DumpXml(xmlDocPtr doc, bool compress, std::string& out);

}  // namespace km
