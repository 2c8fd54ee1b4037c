#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/TextEncoding.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/binary/SniffProjectFile.h"
#include "model/xml/XmlTestTools.h"
#include "platform/ScriptedPrompt.h"

namespace km {
namespace {

using test::TempDir;
using test::WriteBytes;

std::string Padded(std::string head) {
    head.resize(std::max<size_t>(head.size(), 40), ' ');
    return head;
}

std::string Header(const char* text35) {
    return Padded(std::string(text35, 35) + '\0');
}

TEST(SniffProjectFile, RecognisesFormatsByTheirFirstBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        int format;
    };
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
    for (const Case& c : cases) {
        WriteBytes(dir.File("f"), c.bytes);
        ScriptedPrompt prompt;
        EXPECT_EQ(c.format, SniffProjectFile(Utf8ToWide(dir.File("f")), nullptr, true)) << c.what;
        if (c.format == -1) {
            ASSERT_EQ(1u, prompt.shown.size()) << c.what;
            EXPECT_EQ("Unsupported file format\nFile '" + dir.File("f") +
                          "': Its first bytes are not those of a project file.",
                      prompt.Text(0));
        } else {
            EXPECT_TRUE(prompt.shown.empty()) << c.what;
        }
        EXPECT_EQ(c.format, SniffProjectFile(Utf8ToWide(dir.File("f")), nullptr, false)) << c.what;
        EXPECT_EQ(c.format == -1 ? 1u : 0u, prompt.shown.size()) << c.what;
    }
}

TEST(SniffProjectFile, FailuresShowOneMessageWithThePathAndTheReason) {
    TempDir dir;
    const std::u16string missing = Utf8ToWide(dir.File("missing.kstz"));
    WriteBytes(dir.File("short.kstt"), "<?xml version=\"1.0\"?><k/>");
    const std::u16string shortFile = Utf8ToWide(dir.File("short.kstt"));

    ScriptedPrompt prompt;
    EXPECT_EQ(-1, SniffProjectFile(missing, nullptr, true));
    EXPECT_EQ(-1, SniffProjectFile(shortFile, nullptr, true));
    std::filesystem::create_directory(dir.File("folder.kstt"));
    EXPECT_EQ(-1, SniffProjectFile(Utf8ToWide(dir.File("folder.kstt")), nullptr, true));
    ASSERT_EQ(3u, prompt.shown.size());
    const std::string missingPath = dir.File("missing.kstz");
    EXPECT_EQ("Cannot open file '" + missingPath + "'\nFile '" + missingPath + "': No such file or directory",
              prompt.Text(0));
    const std::string shortPath = dir.File("short.kstt");
    EXPECT_EQ("Cannot read file '" + shortPath + "'\nFile '" + shortPath + "': The file holds only 25 bytes.",
              prompt.Text(1));
    const std::string folder = dir.File("folder.kstt");
    EXPECT_EQ("Cannot read file '" + folder + "'\nFile '" + folder + "': Is a directory", prompt.Text(2));
    EXPECT_EQ(-1, SniffProjectFile(missing, nullptr, false));
    EXPECT_EQ(3u, prompt.shown.size());
}

TEST(SniffProjectFile, AnOpenFileIsReadFromItsStartAndStaysOpen) {
    auto project = test::MakeXmlProject(0);
    XMLSerializer writer(project.get());
    TempDir dir;
    ASSERT_TRUE(test::SaveProjectFile(writer, dir.File("p.kstz"), true));
    std::FILE* file = std::fopen(dir.File("p.kstz").c_str(), "rb");
    ASSERT_NE(nullptr, file);
    std::fseek(file, 100, SEEK_SET);
    EXPECT_EQ(1, SniffProjectFile(u"p.kstz", file, true));
    Project copy;
    XMLSerializer reader(&copy);
    EXPECT_TRUE(reader.LoadFile(dir.File("p.kstz"), file));
    std::fclose(file);
    test::ExpectSameXmlProject(*project, copy);
}

TEST(ShowProjectReadError, TheDetailLineNamesTheFileAndTheReadersWords) {
    ScriptedPrompt prompt;
    ShowProjectReadError(996, u"/p/plan.kstt", "line 3: Opening and ending tag mismatch");
    ShowProjectReadError(0, u"/p/plan.qvl", "");
    ShowProjectReadError(997, u"/p/x.qvl", std::string(5000, 'w'));
    ASSERT_EQ(3u, prompt.shown.size());
    EXPECT_EQ("Error reading XML data file\nFile '/p/plan.kstt': line 3: Opening and ending tag mismatch",
              prompt.Text(0));
    EXPECT_EQ("Cannot read data from file\nFile '/p/plan.qvl': Read error 0.", prompt.Text(1));
    EXPECT_EQ("Invalid Kestrelmonde file\nFile '/p/x.qvl': " + std::string(400, 'w') + "...", prompt.Text(2));
}

TEST(ShowProjectReadError, TextPerCode) {
    ScriptedPrompt prompt;
    for (int code : {996, 997, 998, 0, 5})
        ShowProjectReadError(code);
    ASSERT_EQ(5u, prompt.shown.size());
    EXPECT_EQ("Error reading XML data file", prompt.Text(0));
    EXPECT_EQ("Invalid Kestrelmonde file", prompt.Text(1));
    EXPECT_EQ("This data file needs a newer version of Kestrelmonde", prompt.Text(2));
    EXPECT_EQ("Cannot read data from file", prompt.Text(3));
    EXPECT_EQ("Cannot read data from file", prompt.Text(4));
}

}  // namespace
}  // namespace km
