// Rich text in RTF: our own documents survive a trip through the writer
// and the reader (and LibreOffice reads them as we meant them), documents
// of other writers keep their text, and hostile input loads as far as it
// can without harm.
#include "core/RtfText.h"
#include "core/TextEncoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace km {
namespace {

// Exercises what the writer must escape: the second paragraph holds a tab, a newline inside a run,
// braces, a backslash and a character outside the BMP, which needs a surrogate pair, while the
// first mixes runs with different flags around non-Latin text.
RtfDocument TwoLineDocument() {
    RtfDocument doc;
    doc.paragraphs.resize(2);
    doc.paragraphs[0].runs = {{u"Z\u00FCrich", true, false, false},
                              {u" \u2013 ", false, false, false},
                              {u"\u6771\u4EAC", false, true, true}};
    doc.paragraphs[1].runs = {{u"tab\there, break\nthere {braces} \\ back\U0001F600", false, false, false}};
    return doc;
}

// Documents match only when paragraphs and runs line up one for one with equal text and flags, so
// a writer that merges or splits neighbouring runs fails here even when the plain text agrees.
bool SameRuns(const RtfDocument& a, const RtfDocument& b) {
    if (a.paragraphs.size() != b.paragraphs.size())
        return false;
    for (size_t p = 0; p < a.paragraphs.size(); ++p) {
        const auto& x = a.paragraphs[p].runs;
        const auto& y = b.paragraphs[p].runs;
        if (x.size() != y.size())
            return false;
        for (size_t r = 0; r < x.size(); ++r) {
            if (x[r].text != y[r].text || x[r].bold != y[r].bold || x[r].italic != y[r].italic ||
                x[r].underline != y[r].underline)
                return false;
        }
    }
    return true;
}

TEST(RtfText, OwnDocumentsRoundTripInSevenBitAscii) {
    const RtfDocument doc = TwoLineDocument();
    const std::string rtf = WriteRtf(doc);
    EXPECT_TRUE(LooksLikeRtf(rtf));
    // Every byte must be below 0x80, so each non-ASCII character has to leave the writer as an
    // escape.
    for (char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << rtf;
    EXPECT_TRUE(SameRuns(ReadRtf(rtf), doc)) << rtf;
    // Paragraphs come back joined by \r\n, while the newline inside the run stays a bare \n.
    EXPECT_EQ(RtfPlainText(ReadRtf(rtf)),
              u"Z\u00FCrich \u2013 \u6771\u4EAC\r\ntab\there, break\nthere {braces} \\ back\U0001F600");
}

TEST(RtfText, LibreOfficeReadsTheSameText) {
    if (std::system("command -v soffice > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "soffice (package libreoffice-writer-nogui) is not installed";
    RtfDocument doc;
    doc.paragraphs.resize(2);
    doc.paragraphs[0].runs = {{u"Z\u00FCrich \u2013 ", true, false, false},
                              {u"\u6771\u4EAC", false, true, false}};
    doc.paragraphs[1].runs = {{u"second line", false, false, true}};

    // The directory is named by process id, so concurrent runs of the test use different
    // directories; the inner block below closes the stream, so the file is complete before soffice
    // reads it.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("km-rtf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "story.rtf", std::ios::binary);
        out << WriteRtf(doc);
    }
    // A profile of its own, so that a LibreOffice run elsewhere does not interfere.
    const std::string command = "cd '" + dir.string() + "' && soffice -env:UserInstallation=file://" +
                                dir.string() + "/profile --headless --convert-to 'txt:Text (encoded):UTF8' " +
                                "--outdir '" + dir.string() + "' story.rtf > convert.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir / "story.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove_all(dir);
    // The export may begin with a UTF-8 byte order mark; it and every carriage return are dropped,
    // so either line-ending style compares equal to \n.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    for (auto pos = text.find('\r'); pos != std::string::npos; pos = text.find('\r'))
        text.erase(pos, 1);
    EXPECT_EQ(text, WideToUtf8(u"Z\u00FCrich \u2013 \u6771\u4EAC\nsecond line"));
}

TEST(RtfText, OtherWritersKeepTheirTextAndLoseWhatIsNotShown) {
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "{\\*\\generator Riched20 10.0;}{\\info{\\author someone}}\\viewkind4\\uc1\r\n"
        "\\pard\\sa200\\cf1\\f0\\fs22 Caf\\'e9 \\b bold\\b0  \\i it\\i0  \\ul under\\ulnone\\par\r\n"
        "\\trowd\\cellx1000\\cellx2000 A\\cell B\\cell\\row\r\n"
        "\\uc2\\u26481\\'93\\'8c\\u20140 ?? x{\\pict\\wmetafile8\\bin4 }}}}}\\par\r\n"
        "{\\*\\unknowndest hidden}{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}\\emdash\\par\r\n}";
    const RtfDocument doc = ReadRtf(rtf);
    EXPECT_EQ(RtfPlainText(doc), u"Caf\u00E9 bold it under\r\nA\tB\t\r\n\u6771\u4EAC x\r\nlink\u2014");
    // The spaces after \b0 and \i0 form plain runs of their own, so bold, italic and underline
    // land at runs 1, 3 and 5.
    ASSERT_GE(doc.paragraphs[0].runs.size(), 6u);
    EXPECT_TRUE(doc.paragraphs[0].runs[1].bold);
    EXPECT_TRUE(doc.paragraphs[0].runs[3].italic);
    EXPECT_TRUE(doc.paragraphs[0].runs[5].underline);
}

TEST(RtfText, ADescriptionBeyondTheParagraphLimitReadsBackTheSameAfterEachSave) {
    std::string rtf = "{\\rtf1 ";
    for (size_t i = 0; i < 12000; ++i)
        rtf += "p" + std::to_string(i) + "\\par ";
    rtf += "}";
    const RtfDocument first = ReadRtf(rtf);
    // Reading caps the paragraph count. Writing the capped document and reading it back must reach
    // a byte-for-byte fixed point after the first save.
    ASSERT_EQ(kMaxRtfParagraphs, first.paragraphs.size());
    const std::string saved = WriteRtf(first);
    const std::string savedAgain = WriteRtf(ReadRtf(saved));
    EXPECT_EQ(saved, savedAgain);
    EXPECT_EQ(savedAgain, WriteRtf(ReadRtf(savedAgain)));
    const std::u16string text = RtfPlainText(ReadRtf(savedAgain));
    EXPECT_EQ(u"p11999", text.substr(text.size() - 6));  // no line break grows at the end
    EXPECT_EQ(RtfPlainText(first), text);
}

TEST(RtfText, HostileInputLoadsAsTextWithoutHarm) {
    struct Case {
        const char* name;
        std::string rtf;
        std::u16string text;
    };
    const Case cases[] = {
        {"deep nesting", "{\\rtf1 " + std::string(200000, '{') + "deep" + std::string(200000, '}') + " end}",
         u"deep end"},
        {"huge binary run", "{\\rtf1 a\\bin99999999999999999999 bcdef", u"a"},
        {"negative binary run", "{\\rtf1 a\\bin-5 b}", u"ab"},
        {"truncated", "{\\rtf1 abc \\b bo", u"abc bo"},
        {"truncated escape", "{\\rtf1 x\\", u"x"},
        {"truncated hex", "{\\rtf1 x\\'4", u"x\u0004"},
        {"long word", "{\\rtf1 \\" + std::string(100000, 'a') + " y}", u"y"},
        {"unbalanced closes", "}}}{\\rtf1 z}}}", u"z"},
        {"big unicode skip", "{\\rtf1\\uc99999999999 \\u65 bcdefghijkl}", u"Ajkl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtfPlainText(ReadRtf(c.rtf)), c.text) << c.name;
    EXPECT_FALSE(LooksLikeRtf("plain words"));
    // Blanks and line breaks before {\rtf still count as RTF.
    EXPECT_TRUE(LooksLikeRtf("\r\n {\\rtf1}"));
}

}  // namespace
}  // namespace km
