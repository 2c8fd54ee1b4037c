#pragma once
// The project XML format ("kstz" and "kstt" files and the server's XML
// form). A serializer is bound to one project. It reads a file in one pass
// and keeps only what this version does not know (attributes, elements,
// comments), beside the objects they belong to; writing builds the whole
// text from the project and that kept content, so a file from a newer
// writer survives a load and a save.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/ReadResult.h"

namespace km {

class Project;
struct XmlKeptDocument;

// Read codes shared with the binary reader and turned into messages by
// ProjectReadErrorText.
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

    // Every read replaces the bound project and what it kept; every write
    // writes the bound project as it is now. No call depends on an earlier
    // one.

    // Loads a project file of either XML kind (gzip is recognised by its
    // first bytes) into the bound project. file: an open file read from its
    // start, or null to open path.
    ReadResult LoadFile(const std::string& path, std::FILE* file);
    // Loads the project from a file's bytes already in memory (plain or
    // gzip); they are read where they stand.
    ReadResult LoadBytes(std::string_view bytes);
    // Reads the server form into the bound project: kXmlReadNoProject when
    // its bytes do not inflate, their text is no XML or holds no project,
    // kXmlReadNewerVersion when it needs a newer version.
    ReadResult Decompress(std::span<const uint8_t> bytes);

    // The server form: the UTF-8 text on one line, length first, deflated.
    bool Compress(std::vector<uint8_t>& out) const;
    // The text of a server form (what Decompress reads), handed to the sink
    // in pieces as it inflates. False when the bytes do not inflate whole;
    // std::bad_alloc is thrown.
    static bool ServerFormText(std::span<const uint8_t> bytes,
                               const std::function<void(std::string_view)>& sink);
    // Appends what comes before the zlib stream in the server form of a
    // text this long.
    static void StartServerForm(uint64_t textLength, std::vector<uint8_t>& out);
    // The file's content (UTF-8, indented), gzip-compressed with compress.
    bool Dump(bool compress, std::string& out) const;
    // The text as written, indented or on one line.
    bool Text(bool indent, std::string& out) const;
    // The file's text (Dump's without compress) handed on in pieces as it
    // is made (the sink may move each away); false when memory runs out or
    // the sink refused a piece.
    bool DumpTo(const std::function<bool(std::string&)>& sink) const;

private:
    Project* project_;
    std::unique_ptr<XmlKeptDocument> kept_;
};

using XMLSerializerPtr = std::shared_ptr<XMLSerializer>;

}  // namespace km
