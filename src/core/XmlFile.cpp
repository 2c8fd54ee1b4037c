/*
 * Reads, parses and writes libxml2 documents whose files may be plain or gzip-compressed. Loading
 * takes the bytes either from a caller's open FILE or from a path opened under a shared
 * non-blocking flock. When the first two bytes are the gzip magic, it inflates them within a size
 * limit. It then parses them in memory with network access off. Saving dumps the document as
 * indented UTF-8, optionally gzips it, and writes it either into the caller's file from its start
 * or through WriteFileSafely.
 */
#include "core/XmlFile.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/GzipStream.h"
#include "platform/SafeFile.h"

namespace km {

namespace {

// Outside XML is never allowed to reach the network or to expand entities;
// parse errors are reported through the result only.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Finds the size by seeking to the end, so the file must be seekable, and it reads from offset 0
// whatever the caller's position was. An empty file gives true with empty bytes. A size too large
// to allocate gives false instead of throwing.
bool ReadWhole(std::FILE* file, std::string& bytes) {
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    long length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    try {
        bytes.assign(static_cast<size_t>(length), '\0');
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A short read is a failure: the file changed under us or cannot be read.
    return length == 0 || std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

bool ReadPath(const std::string& path, std::string& bytes) {
    // O_CLOEXEC keeps the descriptor, and so the lock, out of any child process started while the
    // file is open.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Readers share the file; a writer holding it exclusively keeps us out.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Once fdopen succeeds the FILE owns the descriptor, so the fclose below closes it and drops
    // the shared lock together; only the two failure paths above close fd by hand.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return false;
    }
    bool ok = ReadWhole(file, bytes);
    std::fclose(file);
    return ok;
}

// Only the two gzip magic bytes are compared, but at least three bytes are required; anything
// shorter is treated as plain text.
bool IsGzip(const std::string& bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

bool WriteAll(std::FILE* file, const std::string& bytes) {
    // The fflush is part of the result, so data still in the stdio buffer that cannot be written
    // shows up as a failure here.
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

// XPath errors are reported through the result; keep them off stderr.
void IgnoreXmlError(void*, xmlErrorPtr) {}

}  // namespace

void InitXmlLibrary() {
    xmlInitParser();
    // Warns when the library is older than the one the program was built on.
    xmlCheckVersion(20707);
}

void CleanupXmlLibrary() {
    xmlCleanupParser();
}

std::string GetXmlStringAttribute(xmlNodePtr element, const char* name) {
    if (!element)
        return {};
    xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return {};
    std::string result(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return result;
}

// Accepts "1" or "true" in any letter case, e.g. "True" or "TRUE". A missing attribute, "0", "yes"
// or " true" with padding all give false.
bool GetXmlBoolAttribute(xmlNodePtr element, const char* name) {
    std::string value = GetXmlStringAttribute(element, name);
    if (value == "1")
        return true;
    if (value.size() != 4)
        return false;
    static constexpr char kTrue[] = "true";
    for (size_t i = 0; i < 4; ++i) {
        char c = value[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kTrue[i])
            return false;
    }
    return true;
}

xmlNodePtr FindChildElement(xmlNodePtr element, const char* name) {
    if (!element)
        return nullptr;
    // Only direct children are searched, text and comment nodes are skipped, and the first element
    // with the exact name wins.
    for (xmlNodePtr child = element->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE &&
            std::strcmp(reinterpret_cast<const char*>(child->name), name) == 0)
            return child;
    return nullptr;
}

xmlNodePtr SelectSingleNode(xmlDocPtr doc, const char* xpath) {
    if (!doc)
        return nullptr;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    if (!context)
        return nullptr;
    context->error = IgnoreXmlError;
    xmlNodePtr node = nullptr;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), context);
    // A node is returned only when exactly one node matches; zero matches, several matches or a
    // non-node-set result such as a number all give null. The node belongs to doc, so it outlives
    // the result and context freed below.
    if (result && result->type == XPATH_NODESET && result->nodesetval && result->nodesetval->nodeNr == 1)
        node = result->nodesetval->nodeTab[0];
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return node;
}

// The slot is taken by reference and nulled, so a second call on the same slot finds null and does
// nothing.
void FreeXmlDoc(xmlDocPtr& slot) {
    if (slot)
        xmlFreeDoc(slot);
    slot = nullptr;
}

namespace {

// Inflates gzip content in place; false when it cannot be inflated within
// limit bytes.
bool Unwrap(std::string& bytes, size_t limit = kMaxInflatedBytes) {
    // Plain text passes through unchanged. The inflated text replaces the compressed bytes only on
    // success, so a failure leaves bytes as they were.
    if (!IsGzip(bytes))
        return true;
    std::string text;
    if (!InflateGzip(bytes, text, limit))
        return false;
    bytes.swap(text);
    return true;
}

xmlDocPtr Parse(const std::string& bytes, const std::string& url) {
    // xmlReadMemory takes an int length, so input above INT_MAX gives null rather than a truncated
    // size. An empty url parses without a base URL.
    if (bytes.size() > static_cast<size_t>(INT_MAX))
        return nullptr;
    return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), url.empty() ? nullptr : url.c_str(),
                         nullptr, kParseOptions);
}

}  // namespace

xmlDocPtr ParseXmlBytes(const std::string& bytes, const std::string& url) {
    if (!IsGzip(bytes))
        return Parse(bytes, url);
    // bytes is const and Unwrap works in place, so only the gzip case pays for a copy; plain input
    // is parsed directly.
    std::string text = bytes;
    return Unwrap(text) ? Parse(text, url) : nullptr;
}

namespace {

bool ReadText(const std::string& path, std::FILE* file, std::string& text, size_t plainLimit,
              size_t inflateLimit) {
    std::string bytes;
    if (!(file ? ReadWhole(file, bytes) : ReadPath(path, bytes)))
        return false;
    // plainLimit caps the bytes as read, inflateLimit the inflated text. With both at 1 MB, a 2 MB
    // plain file fails the first test. A 100 KB gzip file that inflates to 3 MB fails in Unwrap.
    if (bytes.size() > plainLimit || !Unwrap(bytes, inflateLimit))
        return false;
    text.swap(bytes);
    return true;
}

}  // namespace

bool ReadXmlFileText(const std::string& path, std::FILE* file, std::string& text) {
    // The raw size is unbounded here; only the inflated text is held to kMaxInflatedBytes.
    return ReadText(path, file, text, SIZE_MAX, kMaxInflatedBytes);
}

bool ReadXmlFileText(const std::string& path, std::FILE* file, std::string& text, size_t inflateLimit) {
    return ReadText(path, file, text, inflateLimit, inflateLimit);
}

bool ReadXmlFileBytes(const std::string& path, std::FILE* file, std::string& bytes) {
    // Same two reading paths as ReadXmlFileText, with no size limit and no inflation.
    return file ? ReadWhole(file, bytes) : ReadPath(path, bytes);
}

bool LoadXmlFile(const std::string& path, std::FILE* file, xmlDocPtr& slot) {
    std::string bytes;
    if (!ReadXmlFileText(path, file, bytes))
        return false;
    // The path also serves as the document's base URL.
    slot = Parse(bytes, path);
    return slot != nullptr;
}

bool DumpXml(xmlDocPtr doc, bool compress, std::string& out) {
    if (!doc)
        return false;
    // This sets libxml2's default buffer allocation scheme to doubling; it is a library setting,
    // not one tied to this dump.
    xmlSetBufferAllocationScheme(XML_BUFFER_ALLOC_DOUBLEIT);
    xmlChar* memory = nullptr;
    int size = 0;
    // Format flag 1 asks for indented output. A null buffer is the only failure the call reports.
    xmlDocDumpFormatMemoryEnc(doc, &memory, &size, "UTF-8", 1);
    if (!memory)
        return false;
    bool ok = true;
    // Copying or compressing the dump may throw bad_alloc; catching it here lets the xmlFree below
    // run on every path.
    try {
        std::string dump(reinterpret_cast<const char*>(memory), static_cast<size_t>(size));
        if (compress)
            ok = DeflateGzip(dump, out);
        else
            out.swap(dump);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    xmlFree(memory);
    return ok;
}

bool SaveXmlFile(xmlDocPtr doc, std::FILE* file, const std::string& path, bool compress) {
    std::string bytes;
    if (!DumpXml(doc, compress, bytes))
        return false;
    if (file)
        return std::fseek(file, 0, SEEK_SET) == 0 && WriteAll(file, bytes);
    return WriteFileSafely(path, bytes);
}

}  // namespace km
