// The language menu: English and the language files, checked by the
// option, the restart message on a change, and no handler past ten entries.
#include <QAction>

#include "FrameFixture.h"
#include "platform/ScriptedPrompt.h"
#include "shell/frame/CommandIds.h"

namespace km::test {
namespace {

class LanguageMenuTest : public FrameFixture {
protected:
    void SetUp() override {
        std::vector<std::string> files;
        for (char c = 'A'; c <= 'K'; ++c)
            files.push_back(std::string("Lang") + c);  // eleven files
        Build(files);
    }
    QString Text(int id) { return router->Action(id)->property("languageName").toString(); }
};

TEST_F(LanguageMenuTest, EnglishFirstThenTheFiles) {
    EXPECT_EQ(Text(cmd::LanguageFirst), "English");
    EXPECT_EQ(Text(cmd::LanguageFirst + 1), "LangA");
    EXPECT_EQ(Text(cmd::LanguageFirst + 11), "LangK");
    EXPECT_TRUE(router->Action(cmd::LanguageFirst + 9)->isEnabled());    // the ninth file
    EXPECT_FALSE(router->Action(cmd::LanguageFirst + 10)->isEnabled());  // the tenth
    EXPECT_FALSE(router->Action(cmd::LanguageFirst + 11)->isEnabled());
}

TEST_F(LanguageMenuTest, CheckedByTheOption) {
    language.clear();
    router->UpdateAll();
    EXPECT_TRUE(router->Action(cmd::LanguageFirst)->isChecked());
    language = "LangB";
    router->UpdateAll();
    EXPECT_FALSE(router->Action(cmd::LanguageFirst)->isChecked());
    EXPECT_TRUE(router->Action(cmd::LanguageFirst + 2)->isChecked());
    language = "langb";  // compared exactly
    router->UpdateAll();
    EXPECT_FALSE(router->Action(cmd::LanguageFirst + 2)->isChecked());
}

TEST_F(LanguageMenuTest, ChoosingStoresTheOptionAfterTheRestartMessage) {
    ScriptedPrompt prompt;
    language = "";
    router->Action(cmd::LanguageFirst)->trigger();  // English while the option is empty
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0), "To be applied language change requires restart of Kestrelmonde application!");
    EXPECT_EQ(language, "English");
    EXPECT_EQ(languageSaves, 1);

    router->Action(cmd::LanguageFirst)->trigger();  // the same again: nothing
    EXPECT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(languageSaves, 1);

    router->Action(cmd::LanguageFirst + 9)->trigger();
    EXPECT_EQ(language, "LangI");
    EXPECT_TRUE(router->Action(cmd::LanguageFirst + 9)->isChecked());
    router->Action(cmd::LanguageFirst + 10)->trigger();  // no handler
    EXPECT_EQ(language, "LangI");
}

}  // namespace
}  // namespace km::test
