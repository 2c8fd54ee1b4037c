// A save that meets another instance's change, with the address space
// capped at every level from where hardly anything can be built up to where
// the save succeeds: in the older binary form with an edit the form cannot
// hold whole, whose merge is made as the form holds the project, and with
// one it holds; and in the XML form, also where the other instance's file
// holds a value too long for the streaming parser (read by the pull parser
// on a thread of its own). Each cap runs in a process of its own (this program
// started again), as a user's program would meet it: the save ends in its
// own answer (saved, or its failure message), never in the program's end,
// never in the question meant for changes that conflict; the file is whole
// throughout, the other instance's or the merge.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <malloc.h>
#include <sys/wait.h>

#include <algorithm>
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
#include "model/file/StorageKind.h"
#include "model/xml/XMLSerializer.h"
#include "platform/ScriptedPrompt.h"
#include "shell/document/KestrelmondeDoc.h"
#include "support/ThreadFaults.h"

namespace km::test {
namespace {

constexpr const char* kCapVariable = "KM_SAVE_UNDER_CAP";
constexpr const char* kFolderVariable = "KM_SAVE_FOLDER";
constexpr const char* kNameVariable = "KM_SAVE_NAME";
constexpr const char* kKindVariable = "KM_SAVE_KIND";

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

[[maybe_unused]] std::string FileForm(Project& project, StorageKind kind) {
    if (kind == StorageCompressedXml) {
        std::string text;
        EXPECT_TRUE(XMLSerializer::NewDocument(&project)->Dump(true, text));
        return text;
    }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WriteBinaryProject(project, bytes));
    return std::string(bytes.begin(), bytes.end());
}

[[maybe_unused]] bool ReadFileForm(const std::string& bytes, StorageKind kind, Project& project) {
    if (kind == StorageCompressedXml)
        return XMLSerializer(&project).LoadBytes(bytes).ok;
    return ReadBinaryProject(project, std::vector<uint8_t>(bytes.begin(), bytes.end())).ok;
}

[[maybe_unused]] Task& TheirTask(Project& project) {
    return *project.iterations.at(1)->stories.at(0)->tasks.at(0);
}

// The child's part: this instance opens the file, the other instance's
// change replaces it, this one renames the project and saves (Yes to a
// loss) with `headroom` KB of address space left.
Outcome SaveUnderCap(const std::string& folder, const std::string& name, StorageKind kind, int headroom) {
    ScriptedPrompt prompt;
    const std::string path = folder + (kind == StorageBinary ? "/shared.qvl" : "/shared.kstz");
    if (!PutFile(path, FileBytes(folder + "/base")))
        return NotSetUp;
    KestrelmondeDoc mine;
    if (!mine.OnOpenDocument(Utf8ToWide(path)) || !PutFile(path, FileBytes(folder + "/theirs")))
        return NotSetUp;
    mine.GetProject().name = name;
    mine.SetModifiedFlag(true);
    // What the open freed goes back first, so that the save's memory is
    // all within the cap.
    malloc_trim(0);
    LimitAddressSpaceAbovePresent(static_cast<size_t>(headroom) << 10);
    const bool saved = mine.SaveProjectToFile(Utf8ToWide(path), kind);
    for (size_t i = 0; i < prompt.shown.size(); ++i) {
        if (prompt.Text(i).rfind("Automatic merge", 0) == 0)
            return AskedAsAConflict;
    }
    return saved ? Saved : FailedAsSuch;
}

struct Rename {
    const char* label;
    const char* name;
    const char* stored;  // the name as the file holds it
    StorageKind kind;
    int stepKb;             // between two caps: fine where the failures lie close together
    size_t theirLongBytes;  // a description this long in the other instance's change, if not 0
};

class SaveOutOfMemoryTest : public ::testing::TestWithParam<Rename> {};

TEST_P(SaveOutOfMemoryTest, EveryCapEndsInTheSavesOwnAnswerWithTheFileWhole) {
    if (const char* cap = std::getenv(kCapVariable))
        std::_Exit(SaveUnderCap(std::getenv(kFolderVariable), std::getenv(kNameVariable),
                                static_cast<StorageKind>(std::atoi(std::getenv(kKindVariable))),
                                std::atoi(cap)));
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    const Rename& rename = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string dir = folder.path().toStdString();
    bench::GeneratorOptions options;
    options.iterations = 20;
    options.storiesPerIteration = 30;
    options.tasksPerStory = 10;
    options.workDays = 30;
    const auto project = bench::GenerateProject(options);
    ASSERT_TRUE(PutFile(dir + "/base", FileForm(*project, rename.kind)));
    std::string theirDescription = "Theirs";
    theirDescription.resize(std::max(theirDescription.size(), rename.theirLongBytes), 'p');
    TheirTask(*project).description = theirDescription;
    const std::string theirs = FileForm(*project, rename.kind);
    ASSERT_TRUE(PutFile(dir + "/theirs", theirs));
    const std::string shared = dir + (rename.kind == StorageBinary ? "/shared.qvl" : "/shared.kstz");

    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    int failures = 0;
    bool saved = false;
    for (int headroom = 0; headroom <= (512 << 10) && !saved; headroom += rename.stepKb) {
        SCOPED_TRACE("headroom " + std::to_string(headroom) + " KB");
        // One malloc arena: the address space other threads' arenas hold in
        // reserve would otherwise take much of the save in, whatever the cap.
        const std::string command = "MALLOC_ARENA_MAX=1 " + std::string(kCapVariable) + "=" +
                                    std::to_string(headroom) + " " + kFolderVariable + "='" + dir + "' " +
                                    kNameVariable + "='" + rename.name + "' " + kKindVariable + "=" +
                                    std::to_string(rename.kind) + " '" + self +
                                    "' --gtest_filter='*SaveOutOfMemoryTest.*' >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        const int outcome = WEXITSTATUS(status);
        ASSERT_LE(outcome, FailedAsSuch)
            << (outcome == AskedAsAConflict ? "asked as a conflict" : "not set up");
        saved = outcome == Saved;
        failures += outcome == FailedAsSuch;
        const std::string now = FileBytes(shared);
        if (saved) {
            Project merged;
            ASSERT_TRUE(ReadFileForm(now, rename.kind, merged));
            EXPECT_EQ(merged.name, rename.stored);
            EXPECT_EQ(TheirTask(merged).description, theirDescription);
        } else {
            EXPECT_EQ(now, theirs);
        }
    }
    EXPECT_TRUE(saved);
    // The sweep crossed the failures it is about.
    EXPECT_GT(failures, 3);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Renames, SaveOutOfMemoryTest,
    ::testing::Values(Rename{"OutsideTheCodePage", "Łódź", "?ód?", StorageBinary, 2048, 0},
                      Rename{"WithinTheCodePage", "Renamed", "Renamed", StorageBinary, 256, 0},
                      Rename{"XmlForm", "Łódź", "Łódź", StorageCompressedXml, 256, 0},
                      // The pull parser's read runs out over some 25 MB of
                      // caps: a coarse step crosses them in few runs.
                      Rename{"XmlFormTheirsWithALongValue", "Łódź", "Łódź", StorageCompressedXml, 4096,
                             size_t{10} << 20}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace km::test
