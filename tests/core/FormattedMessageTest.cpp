/*
 * Tests how message templates are translated and then filled. Each test starts from a reset
 * Translator; LoadTranslations writes a small language file into the fixture's TempDir and loads
 * it, so a test chooses the translation of each English template. The translation decides the
 * order and presence of %1%-style arguments; a template the formatter cannot parse is shown
 * unchanged; a translation that asks for enormous field widths or precisions is dropped in favour
 * of the English text; and integers are written without locale grouping.
 */
#include <gtest/gtest.h>

#include <locale>

#include "CoreTestTools.h"
#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/TranslationBounds.h"
#include "core/Translator.h"

namespace km {
namespace {

class FormattedMessageTest : public ::testing::Test {
protected:
    void SetUp() override { Translator::ResetForTests(); }
    // Reset first, then clear the directory, so no later test can load the Test.xml file from this
    // temporary folder.
    void TearDown() override {
        Translator::ResetForTests();
        Translator::SetLanguageDirectory({});
    }
    // Loads a language whose MessageBox entries map each English template
    // to the given translation.
    void LoadTranslations(const std::vector<std::pair<std::string, std::string>>& entries) {
        // Entries are pasted in unescaped, so every template given here must already be valid XML
        // text.
        std::string xml = "<kestrelmonde><messages>";
        for (const auto& [original, translated] : entries)
            xml += "<m context='MessageBox'><original>" + original + "</original><translated>" + translated +
                   "</translated></m>";
        xml += "</messages></kestrelmonde>";
        test::WriteBytes(dir_.File("Test.xml"), xml);
        Translator::SetLanguageDirectory(dir_.path());
        // ASSERT inside a helper only leaves the helper, so a failed load does not stop the
        // calling test.
        ASSERT_TRUE(Translator::Init("Test"));
    }
    test::TempDir dir_;
};

TEST_F(FormattedMessageTest, EnglishTemplateIsFilledAlsoBeforeTheTranslatorExists) {
    // With no Translator initialised, the English template is filled directly.
    EXPECT_EQ(u"Cannot open file '/home/ann/Plan.kstz'",
              FormatTranslatedMessage("MessageBox", "Cannot open file '%1%'", u"/home/ann/Plan.kstz"));
    ASSERT_TRUE(Translator::Init("English"));
    EXPECT_EQ(u"Cannot open file 'Plan – ü.kstz'",
              FormatTranslatedMessage("MessageBox", "Cannot open file '%1%'", u"Plan – ü.kstz"));
}

TEST_F(FormattedMessageTest, TranslationDecidesOrderAndPresenceOfArguments) {
    LoadTranslations({{"Document '%1%' was saved by '%2%'.", "'%2%' hat '%1%' gesichert."},
                      {"Omit %1% and %2%", "Nur %1%"},
                      {"Add %1% %2%", "%1% %2% [%3%]"},
                      {"Broken %1%", "100%"},
                      {"Also broken %1%", "%1% %"}});
    // The translation swaps the arguments, so %2% comes first in the German text.
    EXPECT_EQ(u"'Bob' hat 'Plan' gesichert.",
              FormatTranslatedMessage2("Document '%1%' was saved by '%2%'.", u"Plan", u"Bob"));
    EXPECT_EQ(u"Nur a", FormatTranslatedMessage2("Omit %1% and %2%", u"a", u"b"));
    // A placeholder with no argument behind it is filled with empty text.
    EXPECT_EQ(u"a b []", FormatTranslatedMessage2("Add %1% %2%", u"a", u"b"));
    // A template the formatter cannot parse is shown as it is.
    EXPECT_EQ(u"100%", FormatTranslatedMessage("MessageBox", "Broken %1%", u"x"));
    EXPECT_EQ(u"%1% %", FormatTranslatedMessage("MessageBox", "Also broken %1%", u"x"));
    // Untranslated templates and other contexts fill the English text.
    EXPECT_EQ(u"Page 2 of 7", FormatTranslatedMessageArgs("Common", "Page %1% of %2%", {2LL, 7LL}));
}

TEST_F(FormattedMessageTest, ATranslationAskingForHugeFieldsIsIgnored) {
    // Each would make one message gigabytes long; the English text stands.
    LoadTranslations({{"Width %1%", "%2000000000s"},
                      {"Positional width %1%", "%|1$2000000000|"},
                      {"Precision %1%", "%1$.999999999s"},
                      {"Barred precision %1%", "%|.300|"},
                      {"Modest %1%", "%|1$-8|."}});
    // For each of these four, the expected text is the English template with %1% replaced by x.
    for (const char* templ : {"Width %1%", "Positional width %1%", "Precision %1%", "Barred precision %1%"})
        EXPECT_EQ(Utf8ToWide(templ).replace(Utf8ToWide(templ).find(u"%1%"), 3, u"x"),
                  FormatTranslatedMessage("MessageBox", templ, u"x"))
            << templ;
    // A width of 8 is modest, so the translation is used and x is left-aligned in eight columns
    // before the full stop.
    EXPECT_EQ(u"x       .", FormatTranslatedMessage("MessageBox", "Modest %1%", u"x"));

    struct Case {
        std::u16string templ;
        bool tooWide;
    };
    // From these cases, a width of 256 passes and 257 is too wide, as is a precision of 257. A
    // width taken from another argument is not flagged, a number too long for any integer is
    // flagged, digits after a complete %1% are plain text, and an unclosed %| with a huge width is
    // still flagged.
    const Case cases[] = {
        {u"%1% of %2%", false},  {u"100%% done", false},
        {u"%256s", false},       {u"%257s", true},
        {u"%.0257d", true},      {u"%1$*2$s", false},
        {u"%|1$256t|", false},   {u"%99999999999999999999d", true},
        {u"50%", false},         {u"%1%2000000000", false},
        {u"%|2000000000", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tooWide, AsksForTooWideFields(c.templ)) << WideToUtf8(c.templ);
}

TEST_F(FormattedMessageTest, ArgumentCountsThatDoNotMatchStillGiveText) {
    // Missing arguments give empty text, so "%2% %3%" leaves two spaces before the full stop.
    EXPECT_EQ(u"a  .", FormatTranslatedMessageArgs("MessageBox", "%1% %2% %3%.", {u"a"}));
    EXPECT_EQ(u"only a", FormatTranslatedMessageArgs("MessageBox", "only %1%", {u"a", u"b", 3LL, 4LL}));
    EXPECT_EQ(u"trailing %", FormatTranslatedMessage("MessageBox", "trailing %", u"x"));
    // A null template gives empty text instead of failing.
    EXPECT_EQ(u"", FormatTranslatedMessage("MessageBox", nullptr, u"x"));
}

TEST_F(FormattedMessageTest, IntegersAreDecimalWithoutGroupingInAnyLocale) {
    // The current global locale is saved so that it can be restored at the end.
    std::locale previous;
    try {
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        // The locale is not installed: the test still checks the C locale.
    }
    // The German locale would group the digits; the result must still be 1234567.
    EXPECT_EQ(u"1234567 characters", FormatTranslatedMessageInt("MessageBox", "%1% characters", 1234567));
    EXPECT_EQ(u"-42", FormatTranslatedMessageInt("MessageBox", "%1%", -42));
    std::locale::global(previous);
}

}  // namespace
}  // namespace km
