#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/ScriptedPrompt.h"
#include "support/OtherUser.h"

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

// A folder of our own in the shared temporary folder is used only while it
// is a real folder, ours, with mode 0700; a name another user took first
// is never used.
TEST(Paths, APrivateFolderIsOursWithMode0700OrNotUsed) {
    std::string base = (std::filesystem::temp_directory_path() / "km-paths-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(base.data()));
    ::chmod(base.c_str(), 01777);  // shared, as the temporary folder is
    ScopedEnv tmp("TMPDIR", base.c_str());
    const std::string own = PrivateTempFolderName();
    EXPECT_EQ(base + "/kestrelmonde-" + std::to_string(::geteuid()), own);
    const mode_t oldMask = ::umask(0277);  // takes the owner's write bit too
    EXPECT_TRUE(MakePrivateFolder(own));
    ::umask(oldMask);
    struct stat info {};
    ASSERT_EQ(0, ::lstat(own.c_str(), &info));
    EXPECT_EQ(S_IFDIR | 0700u, info.st_mode);
    EXPECT_TRUE(MakePrivateFolder(own));  // there already

    ::chmod(own.c_str(), 0755);
    EXPECT_FALSE(IsPrivateFolder(own));
    EXPECT_FALSE(MakePrivateFolder(own));
    ::chmod(own.c_str(), 0700);
    std::filesystem::rename(own, base + "/elsewhere");
    ASSERT_EQ(0, ::symlink((base + "/elsewhere").c_str(), own.c_str()));  // a link to a folder of ours
    EXPECT_FALSE(MakePrivateFolder(own));
    ::unlink(own.c_str());
    if (test::RunningAsRoot()) {
        // Another user made the name first, with the right mode.
        EXPECT_EQ("made",
                  test::InChild([&] { return ::mkdir(own.c_str(), 0700) == 0 ? "made" : "not made"; }, true));
        EXPECT_FALSE(MakePrivateFolder(own));
    }
    std::filesystem::remove_all(base);
}

// Without a home folder (no HOME, no entry in the user database) the data
// and config folders go into the user's private folder, never into the
// shared temporary folder itself, where another user could make them first.
TEST(Paths, WithoutAHomeTheUserFoldersArePrivate) {
    if (!test::RunningAsRoot())
        GTEST_SKIP() << "needs a uid without an entry in the user database";
    std::string base = (std::filesystem::temp_directory_path() / "km-paths-XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(base.data()));
    ::chmod(base.c_str(), 01777);
    ScopedEnv tmp("TMPDIR", base.c_str());
    ScopedEnv home("HOME", nullptr);
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    const uid_t unlisted = 4012345;
    ASSERT_EQ(nullptr, ::getpwuid(unlisted));
    const std::string own = base + "/kestrelmonde-" + std::to_string(unlisted);
    EXPECT_EQ(own + "/.local/share/Kestrelmonde",
              test::InChild([] { return UserDataDirectory(); }, true, 60, unlisted));
    struct stat info {};
    ASSERT_EQ(0, ::lstat(own.c_str(), &info));
    EXPECT_EQ(S_IFDIR | 0700u, info.st_mode);
    EXPECT_EQ(unlisted, info.st_uid);
    // The name held by someone else: the folders lead nowhere.
    const uid_t other = unlisted + 1;
    const std::string taken = base + "/kestrelmonde-" + std::to_string(other);
    ASSERT_EQ(0, ::mkdir(taken.c_str(), 0777));
    ::chmod(taken.c_str(), 0777);
    EXPECT_EQ("/nonexistent/.local/share/Kestrelmonde",
              test::InChild([] { return UserDataDirectory(); }, true, 60, other));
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
