/*
 * Tests how SniffProjectFile classifies a file from its first bytes. In the first test, the binary
 * headers are expected to give 0, gzip 1, xml 2, and anything else -1. The tests also cover how
 * open, read and seek failures are reported in SniffFailureText, and that a FILE* passed in is
 * rewound and left open. ProjectReadErrorText's heading per code and its detail line are checked
 * as well. The sniffer only returns text; the empty ScriptedPrompt checks that it shows nothing
 * itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "core/TextEncoding.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/binary/SniffProjectFile.h"
#include "model/xml/XmlTestTools.h"
#include "platform/ScriptedPrompt.h"

namespace km {
namespace {

using test::TempDir;
using test::WriteBytes;

// Pads to at least 40 bytes so every case is long enough to sniff. A shorter file fails with
// CannotRead instead, as the 25-byte case below shows.
std::string Padded(std::string head) {
    head.resize(std::max<size_t>(head.size(), 40), ' ');
    return head;
}

// Takes exactly 35 characters and then an explicit zero byte, so the header is 36 bytes long, like
// Bytes::Header.
std::string Header(const char* text35) {
    return Padded(std::string(text35, 35) + '\0');
}

TEST(SniffProjectFile, RecognisesFormatsByTheirFirstBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        int format;
    };
    // The rejected cases pin how strict the match is: an unlisted version, a blank where the zero
    // byte belongs, a byte-order mark or leading blank before the declaration, no declaration, and
    // an upper-case declaration.
    const Case cases[] = {
        {"binary 14.00", Header("         Kestrelmonde version 14.00"), 0},
        {"binary 03.00", Header("Bravolt Cadencer file version 03.00"), 0},
        {"binary 13.00", Header("         Kestrelmonde version 13.00"), -1},
        {"binary without its zero byte", Padded("         Kestrelmonde version 14.00 "), -1},
        {"gzip", Padded("\x1F\x8B\x08"), 1},
        {"gzip signature on garbage", Padded("\x1F\x8Bnot really"), 1},
        {"xml", Padded("<?xml version=\"1.0\"?><kestrelmonde/>"), 2},
        {"xml after a byte-order mark", Padded("\xEF\xBB\xBF<?xml version=\"1.0\"?>"), -1},
        {"xml after a blank", Padded(" <?xml version=\"1.0\"?>"), -1},
        {"xml without declaration", Padded("<kestrelmonde><project/></kestrelmonde>"), -1},
        {"upper-case declaration", Padded("<?XML version=\"1.0\"?>"), -1},
    };
    TempDir dir;
    ScriptedPrompt prompt;
    for (const Case& c : cases) {
        // Every case overwrites the same file "f".
        WriteBytes(dir.File("f"), c.bytes);
        // With a null FILE* the sniffer opens the path itself.
        const SniffResult sniffed = SniffProjectFile(Utf8ToWide(dir.File("f")), nullptr);
        EXPECT_EQ(c.format, sniffed.format) << c.what;
        if (c.format == -1) {
            EXPECT_EQ(SniffFailure::UnknownFormat, sniffed.failure) << c.what;
            EXPECT_EQ("Unsupported file format\nFile '" + dir.File("f") +
                          "': Its first bytes are not those of a project file.",
                      WideToUtf8(SniffFailureText(sniffed, Utf8ToWide(dir.File("f")))));
        } else {
            EXPECT_EQ(SniffFailure::None, sniffed.failure) << c.what;
            // With no failure the text is empty, whatever path is passed.
            EXPECT_TRUE(SniffFailureText(sniffed, u"f").empty()) << c.what;
        }
    }
    // The sniffer tells nobody: its caller shows the text.
    EXPECT_TRUE(prompt.shown.empty());
}

TEST(SniffProjectFile, FailuresNameThePathAndTheReasonInTheirText) {
    TempDir dir;
    WriteBytes(dir.File("short.kstt"), "<?xml version=\"1.0\"?><k/>");
    std::filesystem::create_directory(dir.File("folder.kstt"));
    // A popen stream is a pipe, so seeking in it fails with the system's "Illegal seek" text,
    // which gives the CannotSeek case.
    std::FILE* unseekable = popen("true", "r");
    ASSERT_NE(nullptr, unseekable);

    ScriptedPrompt prompt;
    struct Case {
        std::string path;
        SniffResult sniffed;
        SniffFailure failure;
        std::string text;
    };
    const std::string missing = dir.File("missing.kstz");
    const std::string shortFile = dir.File("short.kstt");
    const std::string folder = dir.File("folder.kstt");
    // Each sniff runs while the array is built, so the pipe is still open here and is closed only
    // afterwards.
    const Case cases[] = {
        {missing, SniffProjectFile(Utf8ToWide(missing), nullptr), SniffFailure::CannotOpen,
         "Cannot open file '" + missing + "'\nFile '" + missing + "': No such file or directory"},
        {shortFile, SniffProjectFile(Utf8ToWide(shortFile), nullptr), SniffFailure::CannotRead,
         "Cannot read file '" + shortFile + "'\nFile '" + shortFile + "': The file holds only 25 bytes."},
        {folder, SniffProjectFile(Utf8ToWide(folder), nullptr), SniffFailure::CannotRead,
         "Cannot read file '" + folder + "'\nFile '" + folder + "': Is a directory"},
        {"pipe", SniffProjectFile(u"pipe", unseekable), SniffFailure::CannotSeek,
         "Cannot seek in file 'pipe'\nFile 'pipe': Illegal seek"},
    };
    pclose(unseekable);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(-1, c.sniffed.format);
        EXPECT_EQ(c.failure, c.sniffed.failure);
        EXPECT_EQ(c.text, WideToUtf8(SniffFailureText(c.sniffed, Utf8ToWide(c.path))));
    }
    EXPECT_TRUE(prompt.shown.empty());
}

TEST(SniffProjectFile, AnOpenFileIsReadFromItsStartAndStaysOpen) {
    auto project = test::MakeXmlProject(0);
    XMLSerializer writer(project.get());
    TempDir dir;
    ASSERT_TRUE(test::SaveProjectFile(writer, dir.File("p.kstz"), true));
    std::FILE* file = std::fopen(dir.File("p.kstz").c_str(), "rb");
    ASSERT_NE(nullptr, file);
    // Moving the position to 100 checks that the sniffer reads from the start, not from the
    // current position.
    std::fseek(file, 100, SEEK_SET);
    // The saved project sniffs as 1, the gzip code used in the first test.
    EXPECT_EQ(1, SniffProjectFile(u"p.kstz", file).format);
    Project copy;
    XMLSerializer reader(&copy);
    // The same handle is used again, so the sniffer must leave it open and usable.
    EXPECT_TRUE(reader.LoadFile(dir.File("p.kstz"), file));
    std::fclose(file);
    test::ExpectSameXmlProject(*project, copy);
}

TEST(ProjectReadErrorText, TheDetailLineNamesTheFileAndTheReadersWords) {
    EXPECT_EQ(
        "Error reading XML data file\nFile '/p/plan.kstt': line 3: Opening and ending tag mismatch",
        WideToUtf8(ProjectReadErrorText(996, u"/p/plan.kstt", "line 3: Opening and ending tag mismatch")));
    // An empty detail with code 0 becomes "Read error 0.".
    EXPECT_EQ("Cannot read data from file\nFile '/p/plan.qvl': Read error 0.",
              WideToUtf8(ProjectReadErrorText(0, u"/p/plan.qvl", "")));
    // A 5000-character detail is cut to 400 characters followed by "...".
    EXPECT_EQ("Invalid Kestrelmonde file\nFile '/p/x.qvl': " + std::string(400, 'w') + "...",
              WideToUtf8(ProjectReadErrorText(997, u"/p/x.qvl", std::string(5000, 'w'))));
}

TEST(ProjectReadErrorText, TextPerCode) {
    const std::pair<int, const char*> cases[] = {
        {996, "Error reading XML data file"},
        {997, "Invalid Kestrelmonde file"},
        {998, "This data file needs a newer version of Kestrelmonde"},
        {0, "Cannot read data from file"},
        {5, "Cannot read data from file"},
    };
    // Codes without a heading of their own, such as 0 and 5, share the generic heading.
    for (const auto& [code, text] : cases)
        EXPECT_EQ(text, WideToUtf8(ProjectReadErrorText(code))) << code;
}

}  // namespace
}  // namespace km
