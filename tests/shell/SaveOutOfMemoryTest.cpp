// A save that meets another instance's change, with the address space
// capped at every level from where hardly anything can be built up to where
// the save succeeds. Each cap runs in a process of its own (this program
// started again), as a user's program would meet it: the save ends in its
// own answer (saved, or its failure message), never in the program's end,
// never in the question meant for changes that conflict; the file is whole
// throughout, the other instance's or the merge.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <malloc.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/TextEncoding.h"
#include "generator/ProjectGenerator.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Story.h"
#include "model/Task.h"
#include "model/binary/BinaryProjectFormat.h"
#include "platform/ScriptedPrompt.h"
#include "shell/document/KestrelmondeDoc.h"
#include "support/ThreadFaults.h"

namespace km::test {
namespace {

constexpr const char* kCapVariable = "KM_SAVE_UNDER_CAP";
constexpr const char* kFolderVariable = "KM_SAVE_FOLDER";

enum Outcome { Saved = 0, FailedAsSuch = 1, AskedAsAConflict = 2, NotSetUp = 3 };

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool PutFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

[[maybe_unused]] std::string BinaryBytes(Project& project) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteBinaryProject(project, bytes));
    return std::string(bytes.begin(), bytes.end());
}

[[maybe_unused]] Task& TheirTask(Project& project) {
    return *project.iterations.at(1)->stories.at(0)->tasks.at(0);
}

// The child's part: this instance opens the file, the other instance's
// change replaces it, this one renames the project to what the older form
// cannot hold whole and saves (Yes to the loss) with `headroom` KB of
// address space left.
Outcome SaveUnderCap(const std::string& folder, int headroom) {
    ScriptedPrompt prompt;
    const std::string path = folder + "/shared.qvl";
    if (!PutFile(path, FileBytes(folder + "/base.qvl")))
        return NotSetUp;
    KestrelmondeDoc mine;
    if (!mine.OnOpenDocument(Utf8ToWide(path)) || !PutFile(path, FileBytes(folder + "/theirs.qvl")))
        return NotSetUp;
    mine.GetProject().name = "Łódź";
    mine.SetModifiedFlag(true);
    // What the open freed goes back first, so that the save's memory is
    // all within the cap.
    malloc_trim(0);
    LimitAddressSpaceAbovePresent(static_cast<size_t>(headroom) << 10);
    const bool saved = mine.SaveProjectToFile(Utf8ToWide(path), StorageBinary);
    for (size_t i = 0; i < prompt.shown.size(); ++i) {
        if (prompt.Text(i).rfind("Automatic merge", 0) == 0)
            return AskedAsAConflict;
    }
    return saved ? Saved : FailedAsSuch;
}

TEST(SaveOutOfMemoryTest, EveryCapEndsInTheSavesOwnAnswerWithTheFileWhole) {
    if (const char* cap = std::getenv(kCapVariable))
        std::_Exit(SaveUnderCap(std::getenv(kFolderVariable), std::atoi(cap)));
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string dir = folder.path().toStdString();
    bench::GeneratorOptions options;
    options.iterations = 20;
    options.storiesPerIteration = 30;
    options.tasksPerStory = 10;
    options.workDays = 30;
    const auto project = bench::GenerateProject(options);
    ASSERT_TRUE(PutFile(dir + "/base.qvl", BinaryBytes(*project)));
    TheirTask(*project).description = "Theirs";
    const std::string theirs = BinaryBytes(*project);
    ASSERT_TRUE(PutFile(dir + "/theirs.qvl", theirs));

    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    int failures = 0;
    bool saved = false;
    for (int headroom = 0; headroom <= (512 << 10) && !saved; headroom += 2048) {
        SCOPED_TRACE("headroom " + std::to_string(headroom) + " KB");
        // One malloc arena: the address space other threads' arenas hold in
        // reserve would otherwise take much of the save in, whatever the cap.
        const std::string command = "MALLOC_ARENA_MAX=1 " + std::string(kCapVariable) + "=" +
                                    std::to_string(headroom) + " " + kFolderVariable + "='" + dir + "' '" +
                                    self + "' --gtest_filter=SaveOutOfMemoryTest.* >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        const int outcome = WEXITSTATUS(status);
        ASSERT_LE(outcome, FailedAsSuch)
            << (outcome == AskedAsAConflict ? "asked as a conflict" : "not set up");
        saved = outcome == Saved;
        failures += outcome == FailedAsSuch;
        const std::string now = FileBytes(dir + "/shared.qvl");
        if (saved) {
            Project merged;
            ASSERT_TRUE(ReadBinaryProject(merged, std::vector<uint8_t>(now.begin(), now.end())).ok);
            EXPECT_EQ(merged.name, "?ód?");
            EXPECT_EQ(TheirTask(merged).description, "Theirs");
        } else {
            EXPECT_EQ(now, theirs);
        }
    }
    EXPECT_TRUE(saved);
    // The sweep crossed the failures it is about.
    EXPECT_GT(failures, 3);
#endif
}

}  // namespace
}  // namespace km::test
