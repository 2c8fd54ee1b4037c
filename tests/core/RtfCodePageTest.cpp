// Bytes of RTF's \'hh escapes (and raw bytes of the high half) read in the
// code page that the document (\ansicpg) or the font in use (\fcharset)
// names; what a code page cannot decode reads as U+FFFD.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/RtfText.h"
#include "core/TextEncoding.h"

namespace km {
namespace {

struct CodePageCase {
    int codePage;
    int charset;
    const char* escaped;
    std::u16string text;
};

const CodePageCase kCases[] = {
    {874, 222, "\\'ca\\'c7\\'d1\\'ca\\'b4\\'d5\\'a4\\'c3\\'d1\\'ba", u"สวัสดีครับ"},
    {1250, 238, "P\\'f8\\'edli\\'9a \\'9elu\\'9dou\\'e8k\\'fd k\\'f9\\'f2", u"Příliš žluťoučký kůň"},
    {1251, 204, "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, \\'ec\\'e8\\'f0", u"Привет, мир"},
    {1252, 0, "Caf\\'e9 d\\'e9j\\'e0 vu \\'80", u"Café déjà vu €"},
    {1253, 161, "\\'ca\\'e1\\'eb\\'e7\\'ec\\'dd\\'f1\\'e1 \\'ea\\'fc\\'f3\\'ec\\'e5", u"Καλημέρα κόσμε"},
    {1254, 162, "G\\'fcnayd\\'fdn \\'f0\\'fc\\'fe\\'fd\\'f6\\'e7", u"Günaydın ğüşıöç"},
    {1255, 177, "\\'f9\\'ec\\'e5\\'ed \\'f2\\'e5\\'ec\\'ed", u"שלום עולם"},
    {1256, 178, "\\'e3\\'d1\\'cd\\'c8\\'c7 \\'c8\\'c7\\'e1\\'da\\'c7\\'e1\\'e3", u"مرحبا بالعالم"},
    {1257, 186, "Labas rytas \\'e0\\'e8\\'e6\\'eb\\'e1\\'f0\\'f8\\'fb\\'fe", u"Labas rytas ąčęėįšųūž"},
    {1258, 163, "C\\'e0 ph\\'ea \\'f0\\'e1", u"Cà phê đá"},
    {932, 128, "\\'93\\'fa\\'96\\'7b\\'8c\\'ea\\'82\\'cc\\'83\\'65\\'83\\'4c\\'83\\'58\\'83\\'67",
     u"日本語のテキスト"},
    {936, 134, "\\'d6\\'d0\\'ce\\'c4\\'ce\\'c4\\'b1\\'be", u"中文文本"},
    {949, 129, "\\'c7\\'d1\\'b1\\'b9\\'be\\'ee \\'c5\\'d8\\'bd\\'ba\\'c6\\'ae", u"한국어 텍스트"},
    {950, 136, "\\'c1\\'63\\'c5\\'e9\\'a4\\'a4\\'a4\\'e5", u"繁體中文"},
};

std::u16string Read(const std::string& rtf) {
    return RtfPlainText(ReadRtf(rtf));
}

TEST(RtfCodePages, TheDocumentsCodePageDecodesItsBytes) {
    for (const CodePageCase& c : kCases) {
        const std::string rtf = "{\\rtf1\\ansi\\ansicpg" + std::to_string(c.codePage) +
                                "\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\f0 " + c.escaped +
                                "\\par}";
        EXPECT_EQ(c.text, Read(rtf)) << c.codePage;
    }
}

TEST(RtfCodePages, TheFontsCharsetDecodesItsBytes) {
    // Font 1 keeps the document's western code page; font 0 has its own,
    // in a group and after \plain, and as a \cpg.
    for (const CodePageCase& c : kCases) {
        const std::string fonts = "{\\fonttbl{\\f0\\fnil\\fcharset" + std::to_string(c.charset) +
                                  " Face;}{\\f1\\fnil\\fcharset0 Arial;}{\\f2\\fnil\\cpg" +
                                  std::to_string(c.codePage) + " Other;}}";
        const std::string rtf = "{\\rtf1\\ansi\\deff1" + fonts + "\\'e9{\\f0 " + c.escaped +
                                "}\\'e9\\plain\\f2 " + c.escaped + "\\par}";
        EXPECT_EQ(u"\u00E9" + c.text + u"\u00E9" + c.text, Read(rtf)) << c.codePage;
    }
}

TEST(RtfCodePages, HebrewWithPointsReadsAsTheLettersAndPointsTyped) {
    // The system's converter joins a letter and its point into one
    // presentation form (vav with holam as U+FB4B); the text read is NFC.
    struct Case {
        const char* escaped;
        std::u16string text;
    };
    const Case cases[] = {
        {"\\'e5\\'c9", u"\u05D5\u05B9"},             // vav, holam
        {"\\'e1\\'cc", u"\u05D1\u05BC"},             // bet, dagesh
        {"\\'f9\\'d1\\'cc", u"\u05E9\u05BC\u05C1"},  // shin, shin dot, dagesh: in canonical order
        {"\\'f9\\'cc\\'d1\\'e5\\'ed", u"\u05E9\u05BC\u05C1\u05D5\u05DD"},
        {"\\'e0\\'c8\\'e1", u"\u05D0\u05B8\u05D1"},  // alef, qamats, bet
    };
    for (const Case& c : cases) {
        const std::string rtf = std::string("{\\rtf1\\ansi\\ansicpg1255 ") + c.escaped + "\\par}";
        EXPECT_EQ(c.text, Read(rtf)) << c.escaped;
    }
}

TEST(RtfCodePages, WhatCannotBeDecodedReadsAsReplacement) {
    struct Case {
        const char* what;
        std::string rtf;
        std::u16string text;
    };
    const Case cases[] = {
        {"byte the code page lacks", "{\\rtf1\\ansi\\ansicpg874 a\\'db\\'a1b}", u"a\uFFFD\u0E01b"},
        {"unknown code page", "{\\rtf1\\ansi\\ansicpg99999 a\\'cf\\'f0b}", u"a\uFFFD\uFFFDb"},
        {"lead byte cut off", "{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'93}", u"\u65E5\uFFFD"},
        {"lead byte before a group", "{\\rtf1\\ansi\\ansicpg936 \\'d6{x}}", u"\uFFFDx"},
        // A trail byte written as itself, escaped where RTF needs it.
        {"literal trail bytes", "{\\rtf1\\ansi\\ansicpg932 \\'83A\\'95\\\\\\'83\\'41}",
         u"\u30A2\u8868\u30A2"},
        // A base letter waits for its accent, and the last one still comes out.
        {"combining accents", "{\\rtf1\\ansi\\ansicpg1258 Vi\\'ea\\'f2t \\'e0}", u"Vi\u1EC7t \u00E0"},
        {"raw high bytes", "{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8}", u"\u041F\u0440\u0438"},
        // A \u escape's fallback counts bytes, whatever the code page.
        {"unicode fallback", "{\\rtf1\\ansi\\ansicpg932\\uc2 \\u26085\\'93\\'fa!}", u"\u65E5!"},
        {"mac", "{\\rtf1\\mac \\'8a}", u"\u00E4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, Read(c.rtf)) << c.what;
}

std::string ReadFixture(const std::string& name) {
    std::ifstream in(std::string(KM_FIXTURES_DIR) + "/rtf/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RtfCodePages, LibreOfficeDocumentsInManyScriptsKeepTheirText) {
    // Written by LibreOffice Writer (soffice --convert-to rtf) from the text
    // file beside it: \u escapes with fallbacks in the font's code page.
    std::string expected = ReadFixture("libreoffice-scripts.txt");
    while (!expected.empty() && expected.back() == '\n')
        expected.pop_back();
    std::u16string text = Utf8ToWide(expected);
    for (size_t at = text.find(u'\n'); at != std::u16string::npos; at = text.find(u'\n', at + 2))
        text.replace(at, 1, u"\r\n");
    EXPECT_EQ(text, Read(ReadFixture("libreoffice-scripts.rtf")));
}

}  // namespace
}  // namespace km
