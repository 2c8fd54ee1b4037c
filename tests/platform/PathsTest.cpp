#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Paths.h"
#include "platform/ScriptedPrompt.h"

using namespace km;

namespace {

// Sets (or with nullptr unsets) an environment variable for the object's life.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old, had_ = true;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { had_ ? ::setenv(name_, old_.c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace

TEST(Paths, UserFoldersFollowXdgWithHomeFallback) {
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv data("XDG_DATA_HOME", "/srv/data/");
        ScopedEnv config("XDG_CONFIG_HOME", "/srv/config");
        EXPECT_EQ("/srv/data/Kestrelmonde", UserDataDirectory());
        EXPECT_EQ("/srv/config/Kestrelmonde", UserConfigDirectory());
    }
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv data("XDG_DATA_HOME", unusable);
        ScopedEnv config("XDG_CONFIG_HOME", unusable);
        EXPECT_EQ("/home/tester/.local/share/Kestrelmonde", UserDataDirectory());
        EXPECT_EQ("/home/tester/.config/Kestrelmonde", UserConfigDirectory());
    }
}

TEST(Paths, ExecutableFolderHoldsTheRunningProgram) {
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(exe.parent_path().string(), ExecutableDirectory());
    EXPECT_EQ((exe.parent_path().parent_path() / "share" / "kestrelmonde").string(),
              InstalledDataDirectory());
}

TEST(Paths, EnsureDirectoryCreatesParents) {
    std::string base = (std::filesystem::temp_directory_path() / "km-paths-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(base.data()));
    EXPECT_TRUE(EnsureDirectory(base + "/a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(base + "/a/b/c"));
    EXPECT_TRUE(EnsureDirectory(base + "/a/b/c"));  // already there
    std::filesystem::remove_all(base);
}

TEST(UserPrompt, ScriptedPromptRecordsTextsAndAnswersInOrder) {
    {
        ScriptedPrompt prompt;
        prompt.Answer(PromptAnswer::No);
        prompt.Answer(PromptAnswer::Cancel);
        EXPECT_EQ(PromptAnswer::No,
                  ShowMessage(u"Save changes?", PromptButtons::YesNoCancel, PromptIcon::Question));
        EXPECT_EQ(PromptAnswer::Cancel, ShowMessage(u"Retry?", PromptButtons::RetryCancel));
        EXPECT_EQ(PromptAnswer::Ok, ShowMessage(u"Caf\u00E9 \U0001F600"));  // script used up: first button
        ASSERT_EQ(3u, prompt.shown.size());
        EXPECT_EQ("Save changes?", prompt.Text(0));
        EXPECT_EQ(PromptButtons::YesNoCancel, prompt.shown[0].buttons);
        EXPECT_EQ(PromptIcon::Question, prompt.shown[0].icon);
        EXPECT_EQ("Caf\xC3\xA9 \xF0\x9F\x98\x80", prompt.Text(2));
        {
            WaitCursor wait;
            EXPECT_EQ(1, prompt.waitDepth);
        }
        EXPECT_EQ(0, prompt.waitDepth);
    }
    // Without a script installed, questions get a harmless answer and no crash.
    EXPECT_EQ(PromptAnswer::Cancel, ShowMessage(u"Retry?", PromptButtons::RetryCancel));
}
