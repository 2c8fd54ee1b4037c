// The row's messages are translation keys under "MessageBox": a language
// file replaces them whole, and the estimate stays appended after the
// translated text.
#include "core/CoreTestTools.h"
#include "core/Translator.h"
#include "grid/DoneSumRow.h"
#include "grid/RowsTestTools.h"

#include <gtest/gtest.h>

namespace km {
namespace {

class DoneSumTranslation : public ::testing::Test {
protected:
    void SetUp() override {
        // The translator keeps state across tests, so it is reset before this test's language file
        // is loaded.
        Translator::ResetForTests();
        test::WriteBytes(dir_.File("Test.xml"),
                         "<kestrelmonde><messages>"
                         "<m context='MessageBox'><original>To Do for %1% is empty</original>"
                         "<translated>Rest am %1% fehlt</translated></m>"
                         "<m context='MessageBox'><original>Done Sum %1% for %2% is greater than task "
                         "estimation </original><translated>Summe %1% am %2% ist größer als die "
                         "Schätzung </translated></m>"
                         "</messages></kestrelmonde>");
        Translator::SetLanguageDirectory(dir_.path());
        // Init loads the file written above, named after the language with the .xml extension.
        ASSERT_TRUE(Translator::Init("Test"));
    }
    void TearDown() override {
        // Clearing the translator and the directory leaves untranslated messages for the tests
        // that follow.
        Translator::ResetForTests();
        Translator::SetLanguageDirectory({});
    }
    test::TempDir dir_;
};

TEST_F(DoneSumTranslation, MessagesAreTranslatedWhole) {
    for (const int32_t type : {ProjectTypeXP, ProjectTypeScrum}) {
        test::ProjectWithIteration p(type, 3, 1);
        TaskPtr task = p.AddTask(4);
        GridStore grid(test::MakeMeasurer());
        DoneSumRow row(7, 1, {u"1", u"a", u"", u"", u"4"}, &grid, task.get());
        row.Fill(1);
        // XP gets a total of 5 above the estimate of 4. SCRUM gets a pair with an empty to-do.
        grid.SetItemTextPlain(7, 5, type == ProjectTypeXP ? u"5" : u"1/");
        std::u16string message;
        unsigned id = 0;
        bool edit = false;
        ASSERT_FALSE(row.Validate(message, id, edit));
        // The translated text ends in a space, and the estimate is padded to five characters,
        // which gives two spaces before "4.00".
        EXPECT_EQ(message, type == ProjectTypeXP ? u"Summe 5 am Mar 02 ist größer als die Schätzung  4.00"
                                                 : u"Rest am Mar 02 fehlt");
    }
}

}  // namespace
}  // namespace km
