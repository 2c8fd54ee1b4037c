// The shipped language files, read through the translator, against the list
// of every (context, text) pair the sources hand to it (made at build time by
// scripts/translatable-texts): a text added without its translation fails
// here.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"

namespace km {
namespace {

using Pair = std::pair<std::string, std::string>;

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct TextList {
    std::vector<Pair> pairs;
    std::vector<std::string> unresolved;
};

TextList ReadTextList() {
    TextList list;
    std::ifstream in(KM_TRANSLATABLE_TEXTS);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        if (line.rfind("!unresolved\t", 0) == 0)
            list.unresolved.push_back(line.substr(tab + 1));
        else
            list.pairs.emplace_back(Unescape(line.substr(0, tab)), Unescape(line.substr(tab + 1)));
    }
    return list;
}

int CountAccelerators(const std::string& text) {
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '&')
            ++i;  // "&&" shows one "&"
        else
            ++count;
    }
    return count;
}

// Placeholders, single "&" accelerators and the blanks at either end must
// survive a translation: the code fills, underlines and joins by them.
std::string Shape(const std::u16string& text) {
    const std::string utf8 = WideToUtf8(text);
    std::multiset<std::string> placeholders;
    const std::regex placeholder("%[1-4]%");
    for (auto it = std::sregex_iterator(utf8.begin(), utf8.end(), placeholder); it != std::sregex_iterator();
         ++it)
        placeholders.insert(it->str());
    const size_t first = utf8.find_first_not_of(" \n");
    const size_t last = utf8.find_last_not_of(" \n");
    std::string shape = "accelerators " + std::to_string(CountAccelerators(utf8)) + ", leading '" +
                        utf8.substr(0, first == std::string::npos ? 0 : first) + "', trailing '" +
                        (last == std::string::npos ? "" : utf8.substr(last + 1)) + "', placeholders";
    for (const std::string& p : placeholders)
        shape += " " + p;
    return shape;
}

class LanguageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        Translator::ResetForTests();
        Translator::SetLanguageDirectory(KM_SOURCE_DIR "/resources/Language");
    }
    void TearDown() override {
        Translator::ResetForTests();
        Translator::SetLanguageDirectory({});
    }
};

TEST_F(LanguageFileTest, TheListKnowsEveryWayTheCodeCallsTheTranslator) {
    const TextList list = ReadTextList();
    EXPECT_TRUE(list.unresolved.empty())
        << "calls whose texts the scanner cannot tell: " << ::testing::PrintToString(list.unresolved);
    const std::set<Pair> pairs(list.pairs.begin(), list.pairs.end());
    // One text for each way of reaching the translator.
    const Pair expected[] = {
        {"MessageBox", "Save changes to %1%?"},              // a builder, directly
        {"MessageBox", "Story '%1%'\n%2%"},                  // the builder with a fixed context
        {"Toolbar", "&Save"},                                // a lambda with a default context
        {"ToolbarServer", "Save As"},                        // ... and that default overridden
        {"Common", "Ideal Hours"},                           // a field of a table of structs
        {"Common", "Normal Hours"},                          // a range-for over a braced list
        {"MessageBox", "iteration"},                         // either side of a condition
        {"MessageBox", "The server could not be reached."},  // a variable assigned in a switch
        {"ExcelExportDialog", "ODS Export"},                 // a virtual method's text
        {"IterationTrackChart", "Print Chart"},              // a member set by a constructor
        {"ServerOptionsDialog", "Server Configuration"},     // a shared helper with a context
        {"IterationSummaryReport", "Summary Report"},        // a constructor's parameters
        {"IterationGrid", "Done today/to do:"},              // a helper's two parameters
        {"ServerProgress", "Cancel"},                        // the progress dialog's button
    };
    for (const Pair& pair : expected)
        EXPECT_TRUE(pairs.count(pair)) << pair.first << " / " << pair.second;
}

TEST_F(LanguageFileTest, GermanTranslatesEveryTextTheCodeShows) {
    ASSERT_TRUE(Translator::Init("German"));
    const TextList list = ReadTextList();
    ASSERT_GT(list.pairs.size(), 400u);
    std::vector<std::string> missing, misshapen;
    for (const auto& [context, text] : list.pairs) {
        const std::u16string original = Utf8ToWide(text);
        const std::u16string translated = Translator::Instance()->Find(Utf8ToWide(context), original);
        if (translated.empty())
            missing.push_back(context + " / " + text);
        else if (Shape(translated) != Shape(original))
            misshapen.push_back(context + " / " + text + " -> " + WideToUtf8(translated));
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " texts without a German translation:\n"
                                 << ::testing::PrintToString(missing);
    EXPECT_TRUE(misshapen.empty()) << "translations that lose a placeholder, an accelerator or a blank:\n"
                                   << ::testing::PrintToString(misshapen);
}

TEST_F(LanguageFileTest, GermanFillsItsPlaceholdersAndKeepsUnknownTextsEnglish) {
    ASSERT_TRUE(Translator::Init("German"));
    EXPECT_EQ(u"Änderungen an Plan.kstt speichern?",
              FormatTranslatedMessage("MessageBox", "Save changes to %1%?", u"Plan.kstt"));
    EXPECT_EQ(u"Story 'S1'\nFehler", FormatTranslatedMessage2("Story '%1%'\n%2%", u"S1", u"Fehler"));
    EXPECT_EQ(u"&Speichern", Translator::Translate("Toolbar", "&Save"));
    EXPECT_EQ(u"A text nobody wrote", Translator::Translate("MessageBox", "A text nobody wrote"));
}

}  // namespace
}  // namespace km
