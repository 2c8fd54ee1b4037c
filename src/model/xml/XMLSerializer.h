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

namespace km {

class Project;
struct XmlKeptDocument;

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
    // Loads the project from a file's bytes already in memory (plain or
    // gzip); they are read where they stand.
    bool LoadBytes(std::string_view bytes, int& code);
    // The result of the last Decompress.
    bool Read(int& code);
    // Marks the project as the one to write (a serializer that read nothing
    // or a broken file writes an empty document until then).
    void Write();
    // True until a project was read or written.
    bool LacksProject() const { return lacksProject_; }

    // The server form: the UTF-8 text on one line, length first, deflated.
    bool Compress(std::vector<uint8_t>& out) const;
    // Reads the server form into the bound project; false when its bytes do
    // not inflate or their text is no XML. Read then tells a good read from
    // XML that holds no project (996) or needs a newer version (998).
    bool Decompress(std::span<const uint8_t> bytes);

    // The file's content (UTF-8, indented), gzip-compressed with compress.
    bool Dump(bool compress, std::string& out) const;
    // The text as written, indented or on one line.
    bool Text(bool indent, std::string& out) const;
    // The file's text (Dump's without compress) handed on in pieces as it
    // is made (the sink may move each away); false when memory runs out or
    // the sink refused a piece.
    bool DumpTo(const std::function<bool(std::string&)>& sink) const;

private:
    bool Finish(bool ok, int code);

    Project* project_;
    std::unique_ptr<XmlKeptDocument> kept_;
    bool lacksProject_ = true;
    int lastCode_ = kXmlReadNoProject;
};

using XMLSerializerPtr = std::shared_ptr<XMLSerializer>;

}  // namespace km
