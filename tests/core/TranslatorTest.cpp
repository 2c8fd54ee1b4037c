/*
 * Tests Translator, whose static state is loaded by Init from <name>.xml, plain or
 * gzip-compressed, in a settable language folder. The fixture resets that state and points it at a
 * fresh temporary Language folder before each test, then resets it again and clears the folder
 * afterwards, so no loaded language carries over. The tests cover lookups before Init and for
 * English, and matching by exact context and original text with indented line breaks folded. They
 * also cover duplicate, empty and CDATA entries, refusal of broken, oversized or escaping files,
 * language listing and the default folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CoreTestTools.h"
#include "core/GzipStream.h"
#include "core/TranslationBounds.h"
#include "core/Translator.h"
#include "platform/Paths.h"

namespace km {
namespace {

// Languages live in <temp>/Language; the parent folder holds a file that a
// crafted language name would try to reach.
class TranslatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Translator state is static, so a language loaded by an earlier test would otherwise
        // still answer.
        Translator::ResetForTests();
        languages_ = dir_.File("Language");
        std::filesystem::create_directory(languages_);
        Translator::SetLanguageDirectory(languages_);
    }
    void TearDown() override {
        Translator::ResetForTests();
        // An empty folder makes LanguageDirectory fall back to the program's or the installed
        // folder, as ProgramFolderHoldsTheRunningExecutable checks.
        Translator::SetLanguageDirectory({});
    }
    // file is relative to the Language folder and may name a subfolder.
    void WriteLanguage(const std::string& file, const std::string& xml) {
        test::WriteBytes(languages_ + "/" + file, xml);
    }

    test::TempDir dir_;
    std::string languages_;
};

// Entries cover indented continuation lines, a blank line between paragraphs, a duplicate
// original, an empty and a missing translation, a CDATA translation, an element named entry rather
// than message, and a comment.
const char* kGerman = R"(<?xml version="1.0" encoding="UTF-8"?>
<kestrelmonde>
  <messages>
    <!-- a comment between entries -->
    <message context="MessageBox">
      <original>Cannot open file '%1%'</original>
      <translated>Datei '%1%' kann nicht geöffnet werden</translated>
    </message>
    <message context="MessageBox">
      <original>First line.
          Second line.</original>
      <translated>Erste Zeile.
          Zweite Zeile.</translated>
    </message>
    <message context="MessageBox">
      <original>Paragraph one.

          Paragraph two.</original>
      <translated>Absatz eins.

          Absatz zwei.</translated>
    </message>
    <message context="Common"><original>Save</original><translated>Sichern</translated></message>
    <message context="Common"><original>Save</original><translated>Speichern</translated></message>
    <message context="Common"><original>Close</original><translated></translated></message>
    <message context="Common"><original>Open</original></message>
    <message context="Common"><original>Print</original><translated><![CDATA[Drucken]]></translated></message>
    <entry context="Toolbar"><original>  Padded  </original><translated>  Gepolstert  </translated></entry>
  </messages>
</kestrelmonde>
)";

TEST_F(TranslatorTest, EnglishLoadsNothingAndLookupWorksBeforeInit) {
    // Before any Init, Lookup and Translate return the original; UTF-8 input comes back as the
    // same characters in UTF-16.
    EXPECT_EQ(u"Save", Translator::Lookup(u"Save", u"Common"));
    EXPECT_EQ(u"Größe", Translator::Translate("Common", "Größe"));
    // English counts as success but loads no file.
    EXPECT_TRUE(Translator::Init("English"));
    EXPECT_EQ(u"Save", Translator::Translate("Common", "Save"));
}

TEST_F(TranslatorTest, PlainAndGzipFilesTranslateByContext) {
    WriteLanguage("Deutsch.xml", kGerman);
    test::WriteBytes(dir_.File("plain.xml"), kGerman);
    bool ok = false;
    // The gzip copy holds identical XML, so both names must give the same answers.
    test::RunCommand("gzip -c '" + dir_.File("plain.xml") + "' > '" + languages_ + "/Gzip.xml'", &ok);
    ASSERT_TRUE(ok);
    for (const char* language : {"Deutsch", "Gzip"}) {
        // Reset before each Init so the second language does not answer from the first one's
        // table.
        Translator::ResetForTests();
        ASSERT_TRUE(Translator::Init(language)) << language;
        EXPECT_EQ(u"Datei '%1%' kann nicht geöffnet werden",
                  Translator::Translate("MessageBox", "Cannot open file '%1%'"));
        // The indented continuation matches a plain line feed, both ways.
        EXPECT_EQ(u"Erste Zeile.\nZweite Zeile.",
                  Translator::Translate("MessageBox", "First line.\nSecond line."));
        // A blank line between paragraphs stays one.
        EXPECT_EQ(u"Absatz eins.\n\nAbsatz zwei.",
                  Translator::Translate("MessageBox", "Paragraph one.\n\nParagraph two."));
        // Only exactly that pair: another context, or other blanks, stay English.
        EXPECT_EQ(u"Cannot open file '%1%'", Translator::Translate("Common", "Cannot open file '%1%'"));
        // A carriage return, or a blank before the line feed, is not folded and so does not match.
        EXPECT_EQ(u"First line.\r\nSecond line.",
                  Translator::Translate("MessageBox", "First line.\r\nSecond line."));
        EXPECT_EQ(u"First line. \nSecond line.",
                  Translator::Translate("MessageBox", "First line. \nSecond line."));
        EXPECT_EQ(u"Speichern", Translator::Translate("Common", "Save"));  // later entry wins
        EXPECT_EQ(u"Close", Translator::Translate("Common", "Close"));     // empty translation
        EXPECT_EQ(u"Open", Translator::Translate("Common", "Open"));       // none at all
        EXPECT_EQ(u"Print", Translator::Translate("Common", "Print"));     // CDATA is not taken
        // Blanks without a line feed stay; the element's name does not matter.
        EXPECT_EQ(u"  Gepolstert  ", Translator::Translate("Toolbar", "  Padded  "));
        // Comments and white space between entries add nothing findable.
        EXPECT_EQ(u"", Translator::Instance()->Find(u"", u""));
        EXPECT_EQ(u"", Translator::Lookup(u"", u""));
    }
}

TEST_F(TranslatorTest, BrokenOrMissingFilesLeaveEnglish) {
    WriteLanguage("Broken.xml", "<kestrelmonde><messages>");
    WriteLanguage("NoMessages.xml", "<kestrelmonde><other/></kestrelmonde>");
    WriteLanguage("TwoMessages.xml",
                  "<kestrelmonde><messages><m context='Common'><original>Save</original>"
                  "<translated>X</translated></m></messages><messages/></kestrelmonde>");
    // A missing file, unclosed XML, no messages element, two messages elements (even when the
    // first holds a valid entry), and an empty name all make Init fail and leave English.
    for (const char* language : {"Missing", "Broken", "NoMessages", "TwoMessages", ""}) {
        Translator::ResetForTests();
        EXPECT_FALSE(Translator::Init(language)) << language;
        EXPECT_EQ(u"Save", Translator::Translate("Common", "Save")) << language;
    }
}

TEST_F(TranslatorTest, OversizedLanguageFilesAndTranslationsLeaveEnglish) {
    const auto entry = [](const std::string& translated) {
        return "<kestrelmonde><messages><m context='Common'><original>Save</original><translated>" +
               translated +
               "</translated></m><m context='Common'><original>Open</original>"
               "<translated>Öffnen</translated></m></messages></kestrelmonde>";
    };
    // Beyond the file's bound, on disk or once inflated (a small compressed
    // file, or one compressed twice): not read at all.
    const std::string huge = entry("Sichern") + std::string(kMaxLanguageFileBytes, ' ');
    std::string compressed;
    std::string twice;
    ASSERT_TRUE(DeflateGzip(huge, compressed));
    // The second DeflateGzip gets a copy because twice is also its output; after one inflation the
    // content is still gzip, not XML.
    ASSERT_TRUE(DeflateGzip(entry("Sichern"), twice) && DeflateGzip(std::string(twice), twice));
    WriteLanguage("Huge.xml", huge);
    WriteLanguage("Inflating.xml", compressed);
    WriteLanguage("Twice.xml", twice);
    for (const char* language : {"Huge", "Inflating", "Twice"}) {
        Translator::ResetForTests();
        EXPECT_FALSE(Translator::Init(language)) << language;
        EXPECT_EQ(u"Open", Translator::Translate("Common", "Open")) << language;
    }
    // One translation beyond its bound: that one stays English.
    WriteLanguage("Long.xml", entry(std::string(kMaxTranslationChars + 1, 'x')));
    Translator::ResetForTests();
    ASSERT_TRUE(Translator::Init("Long"));
    EXPECT_EQ(u"Save", Translator::Translate("Common", "Save"));
    EXPECT_EQ(u"Öffnen", Translator::Translate("Common", "Open"));
}

TEST_F(TranslatorTest, LanguageNamesCannotLeaveTheLanguageFolder) {
    const char* entry =
        "<kestrelmonde><messages><m context='Common'><original>Save</original>"
        "<translated>Pwned</translated></m></messages></kestrelmonde>";
    test::WriteBytes(dir_.File("Outside.xml"), entry);
    std::filesystem::create_directory(languages_ + "/sub");
    WriteLanguage("sub/Inner.xml", entry);
    for (const std::string& language :
         std::vector<std::string>{"../Outside", "..", "sub/Inner", "sub\\Inner", dir_.File("Outside"), "a..b",
                                  std::string("Deutsch\0/x", 10)}) {
        Translator::ResetForTests();
        EXPECT_FALSE(Translator::Init(language)) << language;
        EXPECT_EQ(u"Save", Translator::Translate("Common", "Save")) << language;
    }
}

TEST_F(TranslatorTest, ListLanguagesIsSortedAndMatchesXmlInAnyCase) {
    // Only regular files ending in .xml in any letter case count; notes.txt, a .bak suffix and the
    // folder Folder.xml are skipped.
    for (const char* file :
         {"Zulu.xml", "deutsch.XML", "Français.Xml", "Alpha.xml", "notes.txt", "Beta.xml.bak"})
        WriteLanguage(file, "<kestrelmonde/>");
    std::filesystem::create_directory(languages_ + "/Folder.xml");
    // The list starts non-empty to show that ListLanguages replaces the contents rather than
    // appending.
    std::vector<std::string> names = {"stale"};
    ListLanguages(names);
    // Names lose their extension and sort by byte value, so capitals come before lower case
    // ("Zulu" before "deutsch").
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Français", "Zulu", "deutsch"}), names);

    Translator::SetLanguageDirectory(dir_.File("nowhere"));
    // A folder that does not exist gives an empty list.
    ListLanguages(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(TranslatorTest, ProgramFolderHoldsTheRunningExecutable) {
    std::string exeDir = GetExeDirectory();
    EXPECT_TRUE(std::filesystem::exists(exeDir + "/test_core")) << exeDir;
    Translator::SetLanguageDirectory({});
    std::string dir = Translator::LanguageDirectory();
    // With the folder cleared, the language folder is either beside the executable or under the
    // installed data folder.
    EXPECT_TRUE(dir == exeDir + "/Language" || dir == InstalledDataDirectory() + "/Language") << dir;
}

}  // namespace
}  // namespace km
