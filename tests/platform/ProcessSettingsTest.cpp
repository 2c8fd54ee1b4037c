/*
 * Checks two process-wide settings. The first ignores the file-size signal, so that writing past
 * RLIMIT_FSIZE fails with EFBIG instead of ending the process; it runs in a forked child. The
 * second keeps LC_NUMERIC in the C locale while the other categories follow the environment. Each
 * test leaves the test process's limits and locale as it found them.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/ProcessSettings.h"
#include "platform/SafeFile.h"
#include "support/FileFaults.h"

namespace km {
namespace {

// Under a file-size limit a save fails like one on a full disk; the
// signal's default would end the whole process.
TEST(ProcessSettings, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProcess) {
    std::string folder = (std::filesystem::temp_directory_path() / "km-fsize-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(folder.data()));
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    // Only the child ignores the signal and lowers the limit, so neither setting reaches later
    // tests.
    if (child == 0) {
        IgnoreFileSizeSignal();
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1000;
        setrlimit(RLIMIT_FSIZE, &limit);
        SafeFileWriter writer(folder + "/big");
        const std::string bytes = test::PatternBytes(5000, 'b');
        const bool written = writer.Open() && writer.Write(bytes.data(), bytes.size()) && writer.Commit();
        // Exit status 0 means the save failed with EFBIG; any other result exits 1.
        _exit(!written && writer.Error() == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // The folder is removed before the assertions, because a failing ASSERT returns at once.
    std::filesystem::remove_all(folder);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(0, WEXITSTATUS(status));
}

// What the toolkit does at start, then what the application does after it.
TEST(ProcessSettings, NumbersStayInTheCLocaleWhateverTheEnvironmentSays) {
    // The name is copied at once, since a later setlocale call may overwrite the string it
    // returned.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (locales-all)";
    KeepNumericLocaleC();
    char text[32];
    std::snprintf(text, sizeof text, "%g", 12.5);
    // Read while the German locale is still set; the restore below would change it.
    const std::string collation = std::setlocale(LC_COLLATE, nullptr);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_STREQ("12.5", text);
    EXPECT_EQ("de_DE.UTF-8", collation) << "only the numeric category changes";
}

}  // namespace
}  // namespace km
