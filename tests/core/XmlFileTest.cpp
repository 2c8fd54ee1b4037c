/*
 * Tests the XmlFile helpers over libxml2 and gzip: parsing from memory, attribute and child
 * lookup, and XPath single-node selection. They also cover plain or gzip saving that replaces the
 * target file, loading either form by content, inflation caps, and entity handling. Local helpers
 * make a temporary folder, move bytes, run shell commands and count folder entries, and Doc owns
 * one parsed document until destruction. The failure tests pin the contract: a failed load leaves
 * the caller's document slot as it was, and a failed save keeps the old file and leaves no
 * temporary behind.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/GzipStream.h"
#include "core/XmlFile.h"
#include "support/FileFaults.h"

using namespace km;
namespace {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "km-xml-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of pattern in place; on failure path_ stays empty.
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports failures in ec instead of throwing from a destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command; true when it succeeded.
bool Shell(const std::string& command) {
    // Exit status 0 from the shell is the only success.
    return std::system(command.c_str()) == 0;
}

const std::string kSample =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kestrelmonde><options Language=\"Deutsch\" Flag=\"TRUE\" Caf\xC3\xA9=\"\xE2\x82\xAC\"/>"
    "<messages><m n=\"1\"/><m n=\"2\"/></messages></kestrelmonde>\n";

struct Doc {
    xmlDocPtr doc = nullptr;
    // ParseXmlBytes can yield null, which the entity-bomb test allows.
    explicit Doc(const std::string& text) : doc(ParseXmlBytes(text)) {}
    ~Doc() { FreeXmlDoc(doc); }
    xmlNodePtr Root() const { return xmlDocGetRootElement(doc); }
};

std::string Dump(xmlDocPtr doc) {
    std::string out;
    // A failed dump is recorded as a test failure, and the partial text is still returned.
    EXPECT_TRUE(DumpXml(doc, false, out));
    return out;
}

// Counts every entry, folders included, so a leftover temporary file shows up as an extra count.
size_t FilesIn(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

}  // namespace

TEST(XmlFile, AttributesAsTextAndFlags) {
    Doc d(
        "<e t1='true' t2='TRUE' t3='True' one='1' yes='yes' zero='0' empty='' "
        "pad=' true' text='Caf\xC3\xA9'/>");
    xmlNodePtr e = d.Root();
    EXPECT_EQ("Caf\xC3\xA9", GetXmlStringAttribute(e, "text"));
    EXPECT_EQ("", GetXmlStringAttribute(e, "missing"));
    for (const char* name : {"t1", "t2", "t3", "one"})
        EXPECT_TRUE(GetXmlBoolAttribute(e, name)) << name;
    for (const char* name : {"yes", "zero", "empty", "pad", "missing"})
        EXPECT_FALSE(GetXmlBoolAttribute(e, name)) << name;
}

TEST(XmlFile, FindChildElementSkipsOtherNodesAndMatchesCase) {
    // The whitespace text, comment, text node and differently cased "Wanted" are all skipped, and
    // the first of the two matches (id x) is returned.
    Doc d("<r>\n  <!-- note -->text<Wanted/><wanted id='x'/><wanted id='y'/></r>");
    xmlNodePtr found = FindChildElement(d.Root(), "wanted");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ("x", GetXmlStringAttribute(found, "id"));
    EXPECT_EQ(nullptr, FindChildElement(d.Root(), "WANTED"));
    EXPECT_EQ(nullptr, FindChildElement(d.Root(), "note"));
}

TEST(XmlFile, SelectSingleNodeNeedsExactlyOneNode) {
    Doc d(kSample);
    xmlNodePtr options = SelectSingleNode(d.doc, "/kestrelmonde/options");
    ASSERT_NE(nullptr, options);
    EXPECT_EQ("Deutsch", GetXmlStringAttribute(options, "Language"));
    EXPECT_NE(nullptr, SelectSingleNode(d.doc, "//m[@n='2']"));
    EXPECT_EQ(nullptr, SelectSingleNode(d.doc, "//m"));              // two matches
    EXPECT_EQ(nullptr, SelectSingleNode(d.doc, "/kestrelmonde/x"));  // none
    // An XPath that yields a number rather than a node set gives null, like a broken expression or
    // a null document.
    EXPECT_EQ(nullptr, SelectSingleNode(d.doc, "count(//m)"));       // not a node set
    EXPECT_EQ(nullptr, SelectSingleNode(d.doc, "//m["));             // broken expression
    EXPECT_EQ(nullptr, SelectSingleNode(nullptr, "/"));
}

TEST(XmlFile, PlainAndCompressedSavesLoadToTheSameTree) {
    TempDir dir;
    Doc d(kSample);
    for (bool compress : {false, true}) {
        std::string path = dir.File(compress ? "p.kstz" : "p.kstt");
        ASSERT_TRUE(SaveXmlFile(d.doc, nullptr, path, compress));
        std::string bytes = ReadBytes(path);
        // The first two bytes are the gzip magic; plain output starts with the UTF-8 declaration,
        // so LoadXmlFile must tell the two apart by content.
        if (compress)
            EXPECT_EQ("\x1F\x8B", bytes.substr(0, 2));
        else
            EXPECT_EQ(0u, bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0));
        xmlDocPtr loaded = nullptr;
        ASSERT_TRUE(LoadXmlFile(path, nullptr, loaded));
        EXPECT_EQ(Dump(d.doc), Dump(loaded));
        FreeXmlDoc(loaded);
        // FreeXmlDoc nulls the pointer it is given.
        EXPECT_EQ(nullptr, loaded);
        // ParseXmlBytes also takes the compressed bytes, so detection happens on data in memory as
        // well as in files.
        loaded = ParseXmlBytes(bytes);  // the same bytes from memory
        EXPECT_EQ(Dump(d.doc), Dump(loaded));
        FreeXmlDoc(loaded);
    }
    EXPECT_EQ(2u, FilesIn(dir.path()));  // no temporary file left behind
}

TEST(XmlFile, SavedFilesPassTheStandardTools) {
    TempDir dir;
    Doc d(kSample);
    std::string path = dir.File("p.kstz");
    ASSERT_TRUE(SaveXmlFile(d.doc, nullptr, path, true));
    // gzip -t checks the trailer's checksum and length, and xmllint parses the inflated stream.
    EXPECT_TRUE(Shell("gzip -t '" + path + "'"));
    EXPECT_TRUE(Shell("gzip -dc '" + path + "' | xmllint --noout -"));
}

TEST(XmlFile, LoadsGzipFilesOfTheGzipCommandAtAnyLevel) {
    TempDir dir;
    std::string text = kSample;
    for (int i = 0; i < 500; ++i)
        text.insert(text.size() - 16, "<m n=\"" + std::to_string(i) + "\"/>");
    for (const char* level : {"-1", "-9"}) {
        std::string plain = dir.File(std::string("g") + level + ".xml");
        WriteBytes(plain, text);
        // gzip replaces the file with one named plain + ".gz"; -n leaves the name and time out of
        // the header.
        ASSERT_TRUE(Shell(std::string("gzip -n ") + level + " '" + plain + "'"));
        xmlDocPtr loaded = nullptr;
        ASSERT_TRUE(LoadXmlFile(plain + ".gz", nullptr, loaded)) << level;
        EXPECT_EQ(Dump(Doc(text).doc), Dump(loaded));
        FreeXmlDoc(loaded);
    }
}

TEST(XmlFile, ShortFilesParseAsPlainTextAndFail) {
    TempDir dir;
    // These are too short to be gzip even when they start with its magic, so they are parsed as
    // text, which fails, and the slot stays null.
    for (std::string bytes : {std::string(), std::string("\x1F"), std::string("\x1F\x8B")}) {
        std::string path = dir.File("short");
        WriteBytes(path, bytes);
        xmlDocPtr slot = nullptr;
        EXPECT_FALSE(LoadXmlFile(path, nullptr, slot)) << bytes.size();
        EXPECT_EQ(nullptr, slot);
    }
}

TEST(XmlFile, BrokenGzipFailsAndLeavesTheSlotAlone) {
    TempDir dir;
    std::string gz;
    ASSERT_TRUE(DeflateGzip(kSample, gz));
    std::string corrupt = gz;
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    std::string badCrc = gz;
    // The trailer is CRC32 then length in the last 8 bytes, so size-6 lies inside the CRC.
    badCrc[badCrc.size() - 6] ^= 0x01;
    const std::pair<const char*, std::string> cases[] = {
        {"corrupt", corrupt},
        {"truncated", gz.substr(0, gz.size() - 10)},
        {"bad checksum", badCrc},
        {"header only", gz.substr(0, 10)},
    };
    Doc keep("<kept/>");
    for (const auto& [name, bytes] : cases) {
        std::string path = dir.File("bad.kstz");
        WriteBytes(path, bytes);
        // The slot is preset to a live document; it must come back unchanged, so LoadXmlFile
        // writes it only on success.
        xmlDocPtr slot = keep.doc;
        EXPECT_FALSE(LoadXmlFile(path, nullptr, slot)) << name;
        EXPECT_EQ(keep.doc, slot) << name;
    }
    xmlDocPtr slot = keep.doc;
    EXPECT_FALSE(LoadXmlFile(dir.File("missing"), nullptr, slot));
    EXPECT_EQ(keep.doc, slot);
}

TEST(XmlFile, InflateEndsWhenOutputIsAnExactMultipleOfTheInput) {
    // Pad the document until its length is a multiple of its compressed
    // length, so that the last productive call fills the buffer exactly.
    std::string text, gz;
    for (int pad = 0; pad < 5000; ++pad) {
        text = "<a>" + std::string(static_cast<size_t>(pad), 'x') + "</a>";
        ASSERT_TRUE(DeflateGzip(text, gz));
        if (text.size() > gz.size() && text.size() % gz.size() == 0)
            break;
    }
    // Fails if no padding below 5000 gave such a length.
    ASSERT_EQ(0u, text.size() % gz.size());
    std::string out;
    ASSERT_TRUE(InflateGzip(gz, out));
    EXPECT_EQ(text, out);
}

TEST(XmlFile, InflateIsCapped) {
    std::string big(1 << 20, ' '), gz, out;
    ASSERT_TRUE(DeflateGzip(big, gz));
    // A 1 MiB inflation over a 512 KiB cap fails and leaves out empty; a cap equal to the size is
    // allowed.
    EXPECT_FALSE(InflateGzip(gz, out, 1 << 19));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(InflateGzip(gz, out, 1 << 20));
    EXPECT_EQ(big, out);
}

TEST(XmlFile, ExternalEntitiesAreNeverFetchedNorExpanded) {
    TempDir dir;
    std::string secret = dir.File("secret.txt");
    WriteBytes(secret, "TOP-SECRET");
    // The entity points to a real file by file URL, so any fetch or expansion would put its text
    // into the dump.
    Doc d("<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>");
    ASSERT_NE(nullptr, d.doc);
    std::string dumped = Dump(d.doc);
    EXPECT_EQ(std::string::npos, dumped.find("TOP-SECRET"));
}

TEST(XmlFile, EntityExpansionBombDoesNotBlowUp) {
    std::string bomb = "<!DOCTYPE r [<!ENTITY a0 \"xxxxxxxxxx\">";
    // a0 is 10 characters and each level holds 10 references to the one before, so a9 would expand
    // to 10^10 characters, used twice.
    for (int i = 1; i < 10; ++i) {
        std::string prev = "&a" + std::to_string(i - 1) + ";";
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            bomb += prev;
        bomb += "\">";
    }
    bomb += "]><r v=\"&a9;\">&a9;</r>";
    Doc d(bomb);  // refused or kept unexpanded; either way it returns at once
    if (d.doc) {
        EXPECT_LT(Dump(d.doc).size(), 100000u);
    }
}

TEST(XmlFile, SaveIntoAnOpenFileWritesFromItsStart) {
    TempDir dir;
    std::string path = dir.File("open.kstt");
    // w+b truncates and opens for update; the 35 old bytes are shorter than the saved document, so
    // they are all overwritten.
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(nullptr, file);
    std::fputs("old content that stays at the start", file);
    Doc d(kSample);
    ASSERT_TRUE(SaveXmlFile(d.doc, file, path, false));
    xmlDocPtr loaded = nullptr;
    // The file's position is at its end after the save, so this passes only because the load reads
    // from the start.
    EXPECT_TRUE(LoadXmlFile(path, file, loaded));  // reads the open file from its start
    EXPECT_EQ(Dump(d.doc), Dump(loaded));
    FreeXmlDoc(loaded);
    std::fclose(file);
    EXPECT_EQ(0u, ReadBytes(path).rfind("<?xml", 0));
}

TEST(XmlFile, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    Doc d(kSample);
    // A folder in the way makes the final rename fail after the write.
    std::string blocked = dir.File("blocked.kstt");
    // A folder at the target path lets the write succeed and makes the final rename fail.
    std::filesystem::create_directory(blocked);
    WriteBytes(blocked + "/inside", "keep");
    EXPECT_FALSE(SaveXmlFile(d.doc, nullptr, blocked, false));
    EXPECT_EQ("keep", ReadBytes(blocked + "/inside"));
    // Only the blocking folder remains, so the temporary was removed.
    EXPECT_EQ(1u, FilesIn(dir.path()));
    // A missing parent folder and a null document both fail without creating anything.
    EXPECT_FALSE(SaveXmlFile(d.doc, nullptr, dir.File("no/such/folder.kstt"), false));
    EXPECT_FALSE(SaveXmlFile(nullptr, nullptr, dir.File("null.kstt"), false));
    EXPECT_EQ(1u, FilesIn(dir.path()));
}

TEST(XmlFile, SaveReplacesAndKeepsPermissions) {
    TempDir dir;
    std::string path = dir.File("perm.kstt");
    WriteBytes(path, "old");
    ::chmod(path.c_str(), 0640);
    Doc d(kSample);
    ASSERT_TRUE(SaveXmlFile(d.doc, nullptr, path, false));
    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    // A plain save writes exactly what DumpXml gives with compression off.
    EXPECT_EQ(Dump(d.doc), ReadBytes(path));
}

// A disk that fills up during the save: for content that fits one buffer
// and for content of many.
TEST(XmlFile, SaveFailingMidwayKeepsTheOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir.File("p.kstt");
    WriteBytes(path, "old content");
    for (int children : {10, 300, 20000}) {
        std::string text = "<kestrelmonde>";
        for (int i = 0; i < children; ++i)
            text += "<m n=\"" + std::to_string(i) + "\"/>";
        Doc d(text + "</kestrelmonde>");
        const size_t size = Dump(d.doc).size();
        {
            // The limit is half the dumped size and lasts only for this block, so the checks below
            // can read the file.
            km::test::FileSizeLimit limit(size / 2);
            EXPECT_FALSE(SaveXmlFile(d.doc, nullptr, path, false)) << size;
        }
        EXPECT_EQ("old content", ReadBytes(path)) << size;
        // Only the original name is left, so no temporary survives the failed write.
        EXPECT_EQ(std::vector<std::string>{"p.kstt"}, km::test::NamesIn(dir.path())) << size;
    }
}
