/*
 * Checks the server form of a project: an eight-byte little-endian length of the XML text, then a
 * zlib stream of that text, as XMLSerializer::Compress writes it and Decompress reads it. Form
 * builds such bytes by hand, so a test can pair any length field with any payload. The round trip
 * also has an external python3 process inflate the stream after the first eight bytes. The table
 * test pins which length and stream faults are refused outright and which decompress but hold no
 * readable project.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "model/xml/XMLSerializer.h"
#include "model/xml/XmlTestTools.h"

namespace km {
namespace {

using test::DocumentText;
using test::ReadBytes;
using test::Shell;
using test::TempDir;
using test::WriteBytes;

// A server form built by hand: any length field, any zlib payload.
std::vector<uint8_t> Form(uint64_t length, const std::string& text) {
    // The length goes least significant byte first: for a length of 0x1234 the first two bytes are
    // 0x34 and 0x12 and the other six are zero.
    std::vector<uint8_t> out(8);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(length >> (8 * i));
    uLongf size = compressBound(text.size());
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 6);
    // compressBound gave room for the worst case; compress2 lowered size to what it wrote, so only
    // those bytes are appended.
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<long>(size));
    return out;
}

TEST(ServerForm, LengthThenZlibStreamThatPythonInflates) {
    for (int32_t type : {0, 1}) {
        auto project = test::MakeXmlProject(type);
        XMLSerializer serializer(project.get());
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(serializer.Compress(bytes));
        const std::string xml = DocumentText(serializer);
        uint64_t length = 0;
        // Reads the length back from byte 7 down to byte 0, the reverse of the order Form writes
        // it in.
        for (int i = 7; i >= 0; --i)
            length = length << 8 | bytes[static_cast<size_t>(i)];
        EXPECT_EQ(xml.size(), length);
        // 38 is the length of this declaration, so the text must start with it exactly.
        EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", xml.substr(0, 38));

        TempDir dir;
        WriteBytes(dir.File("form"), std::string(bytes.begin(), bytes.end()));
        // python3 inflates everything after the eight-byte length with zlib.decompress, which
        // takes only a complete zlib stream, and writes the text out for the comparison below.
        ASSERT_EQ(0, Shell("python3 -c \"import sys,zlib; d=open(sys.argv[1],'rb').read(); "
                           "open(sys.argv[2],'wb').write(zlib.decompress(d[8:]))\" '" +
                           dir.File("form") + "' '" + dir.File("xml") + "'"));
        EXPECT_EQ(xml, ReadBytes(dir.File("xml")));

        // Decompressing into an empty project must give back the model the source held.
        Project copy;
        XMLSerializer reader(&copy);
        ASSERT_TRUE(reader.Decompress(bytes));
        test::ExpectSameXmlProject(*project, copy);
    }
}

TEST(ServerForm, ALongValueComesBack) {
    // Longer than the streaming parser reads in linear time.
    auto project = test::MakeXmlProject(0);
    project->iterations[0]->stories[0]->tasks[0]->description.assign(size_t{11} << 20, 'y');
    XMLSerializer serializer(project.get());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(serializer.Compress(bytes));
    Project copy;
    XMLSerializer reader(&copy);
    ASSERT_TRUE(reader.Decompress(bytes));
    test::ExpectSameXmlProject(*project, copy);
}

TEST(ServerForm, WhatDecompressAccepts) {
    const std::string xml = "<?xml version=\"1.0\"?><kestrelmonde><project name=\"n\"/></kestrelmonde>";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool decompresses;
        bool reads;
    };
    // XML that holds no project decompresses, and its failure names the
    // element it lacks or refuses (another root at once, whatever follows
    // it); other failures are the parser's or the stream's.
    const auto parsed = [](const std::string& text) { return Form(text.size(), text); };
    // A length at least the text's size reads, even with bits set above the low 32; a length
    // shorter than the text, or zero, stops before the document ends and fails.
    std::vector<Case> cases = {
        {"exact length", Form(xml.size(), xml), true, true},
        {"high bytes set", Form(xml.size() | 0xABCD00000000ull, xml), true, true},
        {"length far too large", Form(0xFFFFFFFFull, xml), true, true},
        {"length too small", Form(xml.size() - 1, xml), false, false},
        {"length zero", Form(0, xml), false, false},
        {"fewer than 8 bytes", {1, 2, 3}, false, false},
        {"length only", std::vector<uint8_t>(8, 0), false, false},
        {"not xml", Form(5, "hello"), false, false},
        {"declaration only", Form(40, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"), false, false},
        {"another root", parsed("<?xml version=\"1.0\"?><other><project name=\"n\"/></other>"), true, false},
        {"no project", parsed("<kestrelmonde><!-- none --></kestrelmonde>"), true, false},
        {"two projects", parsed("<kestrelmonde><project name=\"n\"/><project/></kestrelmonde>"), true, false},
        {"another root cut off", parsed("<other><project name=\"n\"/>"), true, false},
    };
    // Dropping the last six bytes cuts off the end of the stream, so inflating never finishes.
    std::vector<uint8_t> truncated = Form(xml.size(), xml);
    truncated.resize(truncated.size() - 6);
    cases.push_back({"truncated stream", truncated, false, false});
    std::vector<uint8_t> corrupt = Form(xml.size(), xml);
    // Byte 12 lies inside the deflate data, past the length field and the two-byte zlib header.
    corrupt[12] ^= 0x55;
    cases.push_back({"corrupt stream", corrupt, false, false});
    // Sixty-four 0x41 bytes give a huge length field with no zlib header after it.
    std::vector<uint8_t> garbage(64, 0x41);
    cases.push_back({"garbage", garbage, false, false});

    for (const Case& c : cases) {
        Project project;
        XMLSerializer serializer(&project);
        const ReadResult read = serializer.Decompress(c.bytes);
        EXPECT_EQ(c.reads, read.ok) << c.what;
        // Every failure carries the same code, whatever its cause; only the message tells them
        // apart.
        EXPECT_EQ(c.reads ? kXmlReadOk : kXmlReadNoProject, read.code) << c.what;
        EXPECT_EQ(c.reads, read.text.empty()) << c.what << ": " << read.text;
        const bool namesAnElement =
            read.text.find(" element") != std::string::npos && read.text.rfind("line ", 0);
        EXPECT_EQ(c.decompresses && !c.reads, namesAnElement) << c.what << ": " << read.text;
        EXPECT_EQ(c.reads, !project.name.empty()) << c.what;
    }
}

// This serializer has loaded no document, only the project it was built on, and Compress still
// writes that project.
TEST(ServerForm, ASerializerThatReadNothingWritesItsProject) {
    Project project;
    project.name = "fresh";
    XMLSerializer serializer(&project);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(serializer.Compress(bytes));
    Project copy;
    XMLSerializer reader(&copy);
    EXPECT_TRUE(reader.Decompress(bytes));
    EXPECT_EQ("fresh", copy.name);
}

TEST(ServerForm, AStreamThatExpandsBeyondItsLengthStops) {
    // A megabyte of zeros behind a length field of one kilobyte: inflating
    // stops at the length instead of following the stream.
    const std::string zeros(size_t{1} << 20, '\0');
    Project project;
    XMLSerializer serializer(&project);
    EXPECT_FALSE(serializer.Decompress(Form(1024, zeros)));
}

}  // namespace
}  // namespace km
