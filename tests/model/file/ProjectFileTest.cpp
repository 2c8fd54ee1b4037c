// The project-file service without a window: another instance holding the
// file, another instance's change met at the save (merged, or asked through
// a stand-in for the user), a disk that fills up, and a save killed between
// its temporary and the rename.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/Digests.h"
#include "core/TextEncoding.h"
#include "generator/ProjectGenerator.h"
#include "model/ModelTestTools.h"
#include "model/Project.h"
#include "model/binary/BinarySnapshot.h"
#include "model/file/ProjectFile.h"
#include "model/merge/Merger.h"
#include "model/xml/XmlTestTools.h"
#include "platform/ProjectFileLock.h"
#include "platform/ScriptedPrompt.h"
#include "support/FileFaults.h"
#include "support/HeldFile.h"

namespace km {
namespace {

// Stands for the window: records what it is told and answers the question
// as the test says.
class RecordingHost : public ProjectFileHost {
public:
    explicit RecordingHost(Project& project) : project_(project) {}

    bool Run(ProjectFileStage stage, const std::function<bool()>& work) override {
        if (beforeStage)
            beforeStage(stage);
        const bool done = work();
        if (afterStage)
            afterStage(stage);
        return done;
    }
    void Failed(const ProjectFileFailure& failure) override { failures.push_back(failure); }
    ExternalChangeAnswer AskOnUnmergeableChange() override {
        ++asked;
        return answer;
    }
    void TakeProject(std::unique_ptr<Project> project) override {
        if (takeFails)
            throw std::bad_alloc();
        ++taken;
        project_.CopyFrom(*project);
    }
    bool AcceptFormatLoss(const std::u16string&, StorageKind, const BinaryFormatLoss&) override {
        ++askedLoss;
        return acceptLoss;
    }
    void TakeWrittenForm(std::unique_ptr<Project> project, const BinaryFormatLoss&) override {
        project_.CopyFrom(*project);
    }

    std::vector<ProjectFileFailure> failures;
    ExternalChangeAnswer answer = ExternalChangeAnswer::Cancel;
    int asked = 0;
    int taken = 0;
    bool acceptLoss = true;
    int askedLoss = 0;
    bool takeFails = false;  // as if memory ran out taking a project in
    std::function<void(ProjectFileStage)> beforeStage;
    std::function<void(ProjectFileStage)> afterStage;

private:
    Project& project_;
};

// One open project as an instance of the program holds it.
struct Instance {
    Project project;
    XMLSerializerPtr serializer = XMLSerializer::NewDocument(&project);
    Merger merger;
    RecordingHost host{project};

    ProjectFile File() { return ProjectFile(project, serializer, merger, host); }
    bool Open(const std::string& path) { return File().Open(Utf8ToWide(path)).has_value(); }
    bool Save(const std::string& path, StorageKind kind) { return File().Save(Utf8ToWide(path), kind); }
};

std::unique_ptr<Project> SmallProject(int iterations = 3) {
    bench::GeneratorOptions options;
    options.iterations = iterations;
    options.storiesPerIteration = 3;
    options.tasksPerStory = 2;
    options.workDays = 5;
    return bench::GenerateProject(options);
}

class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProjectFileLock::retries = 3;
        ProjectFileLock::retryDelayMs = 1;
    }
    // The file as first saved by an instance that is gone.
    std::string Seed(const std::string& name, StorageKind kind = StoragePlainXml) {
        Instance first;
        first.project.CopyFrom(*SmallProject());
        first.project.name = "Seed";
        EXPECT_TRUE(first.Save(dir.File(name), kind));
        return test::ReadBytes(dir.File(name));
    }
    std::string SavedName(const std::string& name) {
        Instance reader;
        EXPECT_TRUE(reader.Open(dir.File(name)));
        return reader.project.name;
    }

    test::TempDir dir;
};

// Whatever the format, an opened project and its merger's base hold their
// day records as the grids show them, so that showing a grid changes
// nothing; a save without an edit writes them so. All of that is done by
// the reading stage's worker: the caller's window gets the project as it
// stays, never half done.
TEST_F(ProjectFileTest, EveryFormatOpensWithItsDayRecordsAsTheGridsShowThem) {
    for (const StorageKind kind : {StoragePlainXml, StorageCompressedXml, StorageBinary}) {
        test::ProjectWithIteration precise(ProjectTypeXP, 3, 2);
        precise.AddTask(8)->days = {{0.3333f, 0, 0}, {1.23456f, 0, 0}};
        Instance writer;
        writer.project.CopyFrom(*precise.project);
        ASSERT_TRUE(writer.Save(dir.File("precise" + std::to_string(kind)), kind));
        ASSERT_EQ(writer.project.iterations[0]->stories[0]->tasks[0]->days[0].done, 0.3333f);

        Instance reader;
        std::vector<uint8_t> whenRead, now;
        reader.host.afterStage = [&](ProjectFileStage stage) {
            if (stage == ProjectFileStage::Reading) {
                ASSERT_TRUE(SaveSnapshotImage(reader.project, whenRead));
            }
        };
        ASSERT_TRUE(reader.Open(dir.File("precise" + std::to_string(kind))));
        ASSERT_TRUE(SaveSnapshotImage(reader.project, now));
        EXPECT_EQ(whenRead, now) << kind;
        EXPECT_FALSE(reader.project.isNew);
        for (const Project* project :
             {static_cast<const Project*>(&reader.project), &reader.merger.GetBase()}) {
            const auto& days = project->iterations[0]->stories[0]->tasks[0]->days;
            ASSERT_EQ(days.size(), 2u);
            EXPECT_EQ(days[0].done, 0.333f) << kind;
            EXPECT_EQ(days[1].done, 1.235f) << kind;
        }
        ASSERT_TRUE(reader.Save(dir.File("precise" + std::to_string(kind)), kind));
        if (kind == StoragePlainXml) {
            const std::string saved = test::ReadBytes(dir.File("precise" + std::to_string(kind)));
            // 0.333 and 0.3333 as the nearest floats write them.
            EXPECT_NE(saved.find("done=\"0.333000"), std::string::npos);
            EXPECT_EQ(saved.find("done=\"0.33329"), std::string::npos);
        }
    }
}

TEST_F(ProjectFileTest, AFileHeldByAnotherInstanceIsNeitherReadNorWritten) {
    const std::string before = Seed("busy.kstt");
    Instance mine;
    ASSERT_TRUE(mine.Open(dir.File("busy.kstt")));
    mine.project.name = "Mine";
    {
        test::HeldFile held(dir.File("busy.kstt"));
        EXPECT_FALSE(mine.Save(dir.File("busy.kstt"), StoragePlainXml));
        Instance late;
        EXPECT_FALSE(late.Open(dir.File("busy.kstt")));
        for (const auto* failures : {&mine.host.failures, &late.host.failures}) {
            ASSERT_EQ(failures->size(), 1u);
            EXPECT_EQ(failures->front().kind, ProjectFileFailure::Kind::Locked);
            EXPECT_EQ(failures->front().holder, held.Pid());
        }
    }
    EXPECT_EQ(test::ReadBytes(dir.File("busy.kstt")), before);
    EXPECT_EQ(test::NamesIn(dir.File("")), std::vector<std::string>{"busy.kstt"});
    EXPECT_TRUE(mine.Save(dir.File("busy.kstt"), StoragePlainXml));  // free again
    EXPECT_EQ(SavedName("busy.kstt"), "Mine");
}

// Another instance saved the same file since this one opened it: changes
// of different values merge without a question; a conflict asks, and each
// answer does what it says.
TEST_F(ProjectFileTest, AnotherInstancesChangeIsMergedOrAskedAbout) {
    Seed("shared.kstt");
    {
        Instance mine, other;
        ASSERT_TRUE(mine.Open(dir.File("shared.kstt")));
        ASSERT_TRUE(other.Open(dir.File("shared.kstt")));
        other.project.iterations[1]->name = "Renamed by them";
        ASSERT_TRUE(other.Save(dir.File("shared.kstt"), StoragePlainXml));
        mine.project.name = "Mine";
        EXPECT_TRUE(mine.Save(dir.File("shared.kstt"), StoragePlainXml));
        EXPECT_EQ(mine.host.asked, 0);
        EXPECT_EQ(mine.host.taken, 1);
        EXPECT_EQ(mine.project.iterations[1]->name, "Renamed by them");
        Instance saved;
        ASSERT_TRUE(saved.Open(dir.File("shared.kstt")));
        EXPECT_EQ(saved.project.name, "Mine");
        EXPECT_EQ(saved.project.iterations[1]->name, "Renamed by them");
    }
    struct Case {
        ExternalChangeAnswer answer;
        bool saved;
        const char* onDisk;
        const char* mineAfter;
    };
    for (const Case& c : {Case{ExternalChangeAnswer::KeepMine, true, "Mine", "Mine"},
                          Case{ExternalChangeAnswer::TakeTheirs, true, "Theirs", "Theirs"},
                          Case{ExternalChangeAnswer::Cancel, false, "Theirs", "Mine"}}) {
        SCOPED_TRACE(c.onDisk + std::string(" ") + c.mineAfter);
        Seed("conflict.kstt");
        Instance mine, other;
        ASSERT_TRUE(mine.Open(dir.File("conflict.kstt")));
        ASSERT_TRUE(other.Open(dir.File("conflict.kstt")));
        other.project.name = "Theirs";
        ASSERT_TRUE(other.Save(dir.File("conflict.kstt"), StoragePlainXml));
        const std::string theirs = test::ReadBytes(dir.File("conflict.kstt"));
        mine.project.name = "Mine";
        mine.host.answer = c.answer;
        EXPECT_EQ(mine.Save(dir.File("conflict.kstt"), StoragePlainXml), c.saved);
        EXPECT_EQ(mine.host.asked, 1);
        EXPECT_TRUE(mine.host.failures.empty());
        EXPECT_EQ(mine.project.name, c.mineAfter);
        EXPECT_EQ(SavedName("conflict.kstt"), c.onDisk);
        if (!c.saved) {
            EXPECT_EQ(test::ReadBytes(dir.File("conflict.kstt")), theirs);
        } else {
            // Once saved, the file is this instance's base: no question again.
            mine.project.name = "Again";
            EXPECT_TRUE(mine.Save(dir.File("conflict.kstt"), StoragePlainXml));
            EXPECT_EQ(mine.host.asked, 1);
        }
    }
}

// A save that merged another instance's change and then could not write:
// the next save merges that instance's later change against the one taken.
TEST_F(ProjectFileTest, AMergeWhoseWriteFailedIsTheBaseOfTheNextMerge) {
    Seed("merged.kstt");
    Instance mine, other;
    ASSERT_TRUE(mine.Open(dir.File("merged.kstt")));
    ASSERT_TRUE(other.Open(dir.File("merged.kstt")));
    // Their name makes the merged content larger than mine alone.
    other.project.iterations[1]->name = "First by them " + std::string(20000, 'x');
    ASSERT_TRUE(other.Save(dir.File("merged.kstt"), StoragePlainXml));
    mine.project.name = "Mine";
    {
        test::FileSizeLimit limit(test::ReadBytes(dir.File("merged.kstt")).size() - 10000);
        EXPECT_FALSE(mine.Save(dir.File("merged.kstt"), StoragePlainXml));
    }
    ASSERT_EQ(mine.host.taken, 1);
    ASSERT_EQ(mine.host.failures.size(), 1u);
    EXPECT_EQ(mine.project.iterations[1]->name.substr(0, 14), "First by them ");

    other.project.iterations[1]->name = "Second by them";
    ASSERT_TRUE(other.Save(dir.File("merged.kstt"), StoragePlainXml));
    EXPECT_TRUE(mine.Save(dir.File("merged.kstt"), StoragePlainXml));
    EXPECT_EQ(mine.host.asked, 0);
    Instance saved;
    ASSERT_TRUE(saved.Open(dir.File("merged.kstt")));
    EXPECT_EQ(saved.project.name, "Mine");
    EXPECT_EQ(saved.project.iterations[1]->name, "Second by them");
}

// Memory running out after another instance's change was merged, in the
// rewrite under the lock or as the merge is taken in: the save fails,
// told as the write failure without an error number (out of memory),
// never by an exception out of it; the file is the other instance's and no
// temporary is left. A merge of the project as the older form holds it
// has not reached the project either.
TEST_F(ProjectFileTest, MemoryRunningOutAfterTheMergeFailsTheSaveAndKeepsTheFile) {
    struct Case {
        const char* name;
        const char* file;
        StorageKind kind;
        const char* mine;          // this instance's name for the project
        bool failInTake;           // else in the rewrite
        const char* projectAfter;  // this instance's name afterwards
    };
    for (const Case& c :
         {Case{"rewrite", "shared.kstt", StoragePlainXml, "Mine", false, "Mine"},
          Case{"rewrite of the older form's merge", "shared.qvl", StorageBinary, "Łódź", false, "Łódź"},
          Case{"taking the merge in", "taken.kstt", StoragePlainXml, "Mine", true, "Mine"}}) {
        SCOPED_TRACE(c.name);
        Seed(c.file, c.kind);
        Instance mine, other;
        ASSERT_TRUE(mine.Open(dir.File(c.file)));
        ASSERT_TRUE(other.Open(dir.File(c.file)));
        other.project.iterations[1]->name = "Renamed by them";
        ASSERT_TRUE(other.Save(dir.File(c.file), c.kind));
        const std::string theirs = test::ReadBytes(dir.File(c.file));
        mine.project.name = c.mine;
        int writings = 0;
        mine.host.beforeStage = [&](ProjectFileStage stage) {
            if (!c.failInTake && stage == ProjectFileStage::Writing && ++writings == 2)
                throw std::bad_alloc();
        };
        mine.host.takeFails = c.failInTake;
        bool saved = true;
        EXPECT_NO_THROW(saved = mine.Save(dir.File(c.file), c.kind));
        EXPECT_FALSE(saved);
        ASSERT_EQ(mine.host.failures.size(), 1u);
        EXPECT_EQ(mine.host.failures[0].kind, ProjectFileFailure::Kind::WriteFailed);
        EXPECT_EQ(mine.host.failures[0].error, 0);
        EXPECT_EQ(test::ReadBytes(dir.File(c.file)), theirs);
        EXPECT_EQ(test::NamesIn(dir.File("")), std::vector<std::string>{c.file});
        EXPECT_EQ(mine.project.name, c.projectAfter);
        std::remove(dir.File(c.file).c_str());
    }
}

// A disk that fills up during the save, in each format: the save fails
// once, told as a write failure, and leaves the old file whole and no
// temporary; a later save with room succeeds.
TEST_F(ProjectFileTest, AFullDiskFailsTheSaveAndKeepsTheFile) {
    for (auto [name, kind] :
         {std::pair{"full.kstt", StoragePlainXml}, std::pair{"full.kstz", StorageCompressedXml},
          std::pair{"full.qvl", StorageBinary}}) {
        SCOPED_TRACE(name);
        const std::string before = Seed(name, kind);
        Instance mine;
        ASSERT_TRUE(mine.Open(dir.File(name)));
        mine.project.CopyFrom(*SmallProject(12));
        bool saved = true;
        {
            test::FileSizeLimit limit(before.size() / 2);
            saved = mine.Save(dir.File(name), kind);
        }
        EXPECT_FALSE(saved);
        ASSERT_EQ(mine.host.failures.size(), 1u);
        EXPECT_EQ(mine.host.failures[0].kind, ProjectFileFailure::Kind::WriteFailed);
        EXPECT_EQ(mine.host.failures[0].storage, kind);
        EXPECT_EQ(mine.host.failures[0].error, EFBIG);
        EXPECT_EQ(test::ReadBytes(dir.File(name)), before);
        EXPECT_EQ(test::NamesIn(dir.File("")), std::vector<std::string>{name});
        EXPECT_TRUE(mine.Save(dir.File(name), kind));
        std::remove(dir.File(name).c_str());
    }
}

// A save killed after its temporary is written and synced, just before the
// rename: the file keeps its bytes, the leftover temporary is never read as
// the project, and the next save takes its place.
TEST_F(ProjectFileTest, ASaveKilledBeforeTheRenameLeavesTheFileWhole) {
    const std::string before = Seed("killed.kstt");
    // No thread of this process runs across the fork: the child opens and
    // saves on its own.
    const pid_t child = ::fork();
    if (child == 0) {
        Instance doomed;
        if (!doomed.Open(dir.File("killed.kstt")))
            ::_exit(2);
        doomed.project.name = "Never written";
        doomed.host.beforeStage = [](ProjectFileStage stage) {
            if (stage == ProjectFileStage::Committing)
                ::raise(SIGKILL);
        };
        doomed.Save(dir.File("killed.kstt"), StoragePlainXml);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(test::ReadBytes(dir.File("killed.kstt")), before);
    const std::vector<std::string> left = test::NamesIn(dir.File(""));
    ASSERT_EQ(left.size(), 2u) << "the killed save's temporary stays until the next save";

    Instance next;
    ASSERT_TRUE(next.Open(dir.File("killed.kstt")));
    EXPECT_EQ(next.project.name, "Seed");
    next.project.name = "After";
    EXPECT_TRUE(next.Save(dir.File("killed.kstt"), StoragePlainXml));
    EXPECT_TRUE(next.host.failures.empty());
    EXPECT_EQ(next.host.asked, 0);
    EXPECT_EQ(test::NamesIn(dir.File("")), std::vector<std::string>{"killed.kstt"});
    EXPECT_EQ(SavedName("killed.kstt"), "After");
}

// A file too short or of no known format fails the open with the
// sniffer's reason, told to the host and nobody else.
TEST_F(ProjectFileTest, AFileOfNoKnownFormatIsReportedToTheHostAlone) {
    test::WriteBytes(dir.File("short.kstt"), "<?xml version=\"1.0\"?>");
    test::WriteBytes(dir.File("odd.kstt"), std::string(64, 'x'));
    ScriptedPrompt prompt;
    for (const auto& [name, why] :
         {std::pair{"short.kstt", SniffFailure::CannotRead}, {"odd.kstt", SniffFailure::UnknownFormat}}) {
        SCOPED_TRACE(name);
        Instance reader;
        EXPECT_FALSE(reader.Open(dir.File(name)));
        ASSERT_EQ(reader.host.failures.size(), 1u);
        EXPECT_EQ(reader.host.failures[0].kind, ProjectFileFailure::Kind::NotRecognised);
        EXPECT_EQ(reader.host.failures[0].sniffed.failure, why);
        EXPECT_FALSE(reader.host.failures[0].sniffed.reason.empty());
        EXPECT_EQ(reader.host.failures[0].path, Utf8ToWide(dir.File(name)));
        EXPECT_FALSE(reader.merger.HasBase());
    }
    EXPECT_TRUE(prompt.shown.empty());
}

// A file whose content is no project fails the open with the reader's
// code and its words for where the content broke, and leaves the project
// empty.
TEST_F(ProjectFileTest, ContentThatIsNoProjectFailsWithTheReadersWords) {
    const std::string binary = Seed("cut.qvl", StorageBinary);
    test::WriteBytes(dir.File("cut.qvl"), binary.substr(0, binary.size() / 2));
    test::WriteBytes(dir.File("cut.kstt"),
                     "<?xml version=\"1.0\"?>\n<kestrelmonde>\n<project name=\"half\"><iteration");
    struct Case {
        const char* name;
        int code;
        std::string why;
    };
    for (const Case& c : {Case{"cut.qvl", 0, "break off or do not fit at byte "},
                          Case{"cut.kstt", kXmlReadNoProject, "line 3: "}}) {
        SCOPED_TRACE(c.name);
        Instance reader;
        EXPECT_FALSE(reader.Open(dir.File(c.name)));
        ASSERT_EQ(reader.host.failures.size(), 1u);
        const ProjectFileFailure& failure = reader.host.failures[0];
        EXPECT_EQ(failure.kind, ProjectFileFailure::Kind::ReadFailed);
        EXPECT_EQ(failure.code, c.code);
        EXPECT_NE(failure.text.find(c.why), std::string::npos) << failure.text;
        EXPECT_TRUE(reader.project.iterations.empty());
        EXPECT_FALSE(reader.merger.HasBase());
    }
}

// A selection path of 20,000 names (the tree is four levels deep) in a
// crafted file: it opens and saves within 512 MB, the saved file reopens,
// and it is no larger than the same project without the path, give or take
// the four names kept. Once each indentation grew with the depth: 801 MB.
TEST_F(ProjectFileTest, ACraftedSelectionPathOpensAndSavesAtItsUsualSize) {
    const std::string plain = Seed("plain.kstt");
    std::string chain;
    for (int i = 0; i < 20000; ++i)
        chain += "<selectedNode name=\"n" + std::to_string(i) + "\">";
    for (int i = 0; i < 20000; ++i)
        chain += "</selectedNode>";
    const size_t projectTag = plain.find('>', plain.find("<project"));
    ASSERT_NE(projectTag, std::string::npos);
    test::WriteBytes(dir.File("deep.kstt"),
                     plain.substr(0, projectTag + 1) + chain + plain.substr(projectTag + 1));
    {
        Instance writer;
        writer.project.CopyFrom(*SmallProject());
        writer.project.name = "Seed";
        for (int i = 0; i < 20000; ++i)
            writer.project.selectedNode.push_back("n" + std::to_string(i));
        ASSERT_TRUE(writer.Save(dir.File("deep.qvl"), StorageBinary));
    }
    for (const char* source : {"deep.kstt", "deep.qvl"}) {
        SCOPED_TRACE(source);
        const std::string from = dir.File(source);
        const std::string to = dir.File(std::string(source) + ".saved.kstt");
        const auto openSaveReopen = [&] {
            Instance instance;
            if (!instance.Open(from) || instance.project.selectedNode.size() != 4 ||
                !instance.Save(to, StoragePlainXml))
                return false;
            Instance again;
            return again.Open(to) && again.project.selectedNode == instance.project.selectedNode;
        };
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_TRUE(openSaveReopen());
#else
        EXPECT_EXIT(
            {
                rlimit limit{};
                getrlimit(RLIMIT_AS, &limit);
                limit.rlim_cur = rlim_t{512} << 20;
                setrlimit(RLIMIT_AS, &limit);
                std::_Exit(openSaveReopen() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
#endif
        const size_t saved = test::ReadBytes(to).size();
        EXPECT_LT(saved, plain.size() + 4096);
        EXPECT_GT(saved + 4096, plain.size());
    }
}

// A project of many iterations (more than are built at once) is written in
// pieces, compressed piece by piece: the file holds exactly the text built
// whole, and the gzip of it, and the base's digest is of those bytes.
TEST_F(ProjectFileTest, AStreamedSaveWritesTheTextBuiltWholeByteForByte) {
    Instance mine;
    bench::GeneratorOptions options;
    options.iterations = 40;
    options.storiesPerIteration = 6;
    options.tasksPerStory = 4;
    options.workDays = 20;
    mine.project.CopyFrom(*bench::GenerateProject(options));
    std::string text, compressed;
    {
        XMLSerializer whole(&mine.project);
        ASSERT_TRUE(whole.Dump(false, text));
        ASSERT_TRUE(whole.Dump(true, compressed));
    }
    ASSERT_GT(text.size(), 1u << 20);
    ASSERT_TRUE(mine.Save(dir.File("mid.kstt"), StoragePlainXml));
    ASSERT_TRUE(mine.Save(dir.File("mid.kstz"), StorageCompressedXml));
    EXPECT_TRUE(test::ReadBytes(dir.File("mid.kstt")) == text);
    EXPECT_TRUE(test::ReadBytes(dir.File("mid.kstz")) == compressed);
    EXPECT_EQ(mine.merger.GetFileMd5(), Md5Hex(compressed.data(), compressed.size()));
}

}  // namespace
}  // namespace km
