// Opening and saving project files through the document: formats, busy
// files, changes made by another instance, and saves that must never lose
// what was on disk.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>
#include <thread>

#include "ProjectDocumentFixture.h"
#include "core/Digests.h"
#include "core/TextEncoding.h"
#include "model/UndoHistory.h"
#include "model/binary/SniffProjectFile.h"
#include "model/merge/Merger.h"
#include "support/FileFaults.h"
#include "support/HeldFile.h"
#include "support/ThreadFaults.h"

namespace km::test {
namespace {

std::string ReadAll(const std::u16string& path) {
    // Binary mode keeps every byte as stored, so the byte-for-byte compares below see the file
    // exactly.
    std::ifstream in(WideToUtf8(path), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::u16string& path, const std::string& bytes) {
    // The temporary stream truncates the file, writes the bytes unchanged, and is closed at the
    // end of this statement.
    std::ofstream(WideToUtf8(path), std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(ProjectDocumentTest, TheExtensionChoosesTheFormatAndEveryFormatReopensTheSame) {
    struct Case {
        const char* name;
        StorageKind kind;
    } cases[] = {{"a.qvl", StorageBinary},
                 {"b.kstz", StorageCompressedXml},
                 {"c.kstt", StoragePlainXml},
                 {"d.KSTZ", StoragePlainXml},
                 {"e.xml", StoragePlainXml}};
    // The cases d.KSTZ and e.xml both come out as plain XML. An extension in other letter case,
    // and an unknown one, do not choose a compressed or binary form.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDocument d = MakeSample();
        // Selects Login's second task, Check. The reopened tree must show the same node selected.
        d.Tree().SelectNode(Node(d.Tree(), {0, 0, 1}));
        const std::string outline = Outline(d.Tree());
        ASSERT_TRUE(SaveAs(d, Path(c.name)));
        // The binary form asks before its task of work type 7 becomes Coding.
        ASSERT_EQ(prompt.shown.size(), c.kind == StorageBinary ? 1u : 0u);
        prompt.shown.clear();
        EXPECT_EQ(d.doc->GetStorageKind(), c.kind);
        // SniffProjectFile reads the bytes back, so the format is checked from the file's content
        // and not only from the document's own record.
        EXPECT_EQ(SniffProjectFile(Path(c.name), nullptr).format, static_cast<int>(c.kind));
        EXPECT_FALSE(d.doc->IsModified());
        EXPECT_EQ(d.doc->GetTitle(), QString::fromLatin1(c.name).toStdU16String());

        OpenDocument again = Open(Path(c.name));
        ASSERT_TRUE(again.doc);
        EXPECT_EQ(again.doc->GetStorageKind(), c.kind);
        EXPECT_EQ(Outline(again.Tree()), outline);
        // The selection path travels with the file.
        ASSERT_TRUE(again.Tree().currentItem());
        EXPECT_EQ(again.Tree().currentItem()->text(0), "2: Check");
        EXPECT_FALSE(again.Model().isNew);
    }
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(ProjectDocumentTest, SaveKeepsTheOpenedFormatAndWritesTheSameTwice) {
    OpenDocument first = MakeSample();
    ASSERT_TRUE(SaveAs(first, Path("p.qvl")));
    ASSERT_EQ(prompt.shown.size(), 1u);  // what the binary form loses
    prompt.shown.clear();
    OpenDocument d = Open(Path("p.qvl"));
    ASSERT_TRUE(d.doc);
    // Marks the reopened document modified so that DoFileSave goes on to write it.
    d.doc->SetModifiedFlag(true);
    ASSERT_TRUE(d.doc->DoFileSave());
    EXPECT_EQ(SniffProjectFile(Path("p.qvl"), nullptr).format, kProjectFileBinary);
    // The first save still carries the sync marks of the load's renumbering.
    ASSERT_TRUE(d.doc->DoFileSave());
    // Two saves in a row with no change between them must produce identical bytes.
    const std::string once = ReadAll(Path("p.qvl"));
    ASSERT_TRUE(d.doc->DoFileSave());
    EXPECT_EQ(ReadAll(Path("p.qvl")), once);
    EXPECT_TRUE(prompt.shown.empty());  // no external change seen the second time
}

TEST_F(ProjectDocumentTest, ANewDocumentSavesThroughTheSaveAsDialog) {
    OpenDocument d = Make();
    // A new document has no path yet, so DoFileSave must ask for one exactly once.
    ASSERT_TRUE(d.doc->OnNewDocument());
    int asked = 0;
    d.doc->chooseSavePath = [&] {
        ++asked;
        return std::optional<std::u16string>(Path("new.kstz"));
    };
    ASSERT_TRUE(d.doc->DoFileSave());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(d.doc->GetPathName(), Path("new.kstz"));

    // An empty optional is how the callback reports a cancelled dialog.
    d.doc->chooseSavePath = [] { return std::optional<std::u16string>(); };
    EXPECT_FALSE(d.doc->DoSave(std::nullopt));  // the dialog cancelled
}

TEST_F(ProjectDocumentTest, ABusyFileFailsAfterTheRetriesAndStaysUntouched) {
    OpenDocument d = MakeSample();
    ASSERT_TRUE(SaveAs(d, Path("busy.kstt")));
    const std::string before = ReadAll(Path("busy.kstt"));
    d.Model().name = "Changed";
    std::string message;
    {
        // HeldFile keeps the file locked from another process, whose pid the message must name.
        // With 3 quick retries, the save and the open each give up and each report once, which
        // makes two prompts.
        HeldFile held(WideToUtf8(Path("busy.kstt")));
        EXPECT_FALSE(d.doc->SaveProjectToFile(Path("busy.kstt"), StoragePlainXml));
        EXPECT_FALSE(Open(Path("busy.kstt")).doc);
        // The message names the instance that holds the file.
        const std::string path = WideToUtf8(Path("busy.kstt"));
        message = "Cannot open file '" + path + "'\nFile '" + path +
                  "': Another instance of the program (process " + std::to_string(held.Pid()) +
                  ") keeps the file locked.";
    }
    ASSERT_EQ(prompt.shown.size(), 2u);
    EXPECT_EQ(prompt.Text(0), message);
    EXPECT_EQ(prompt.Text(1), message);
    EXPECT_EQ(ReadAll(Path("busy.kstt")), before);
    EXPECT_TRUE(d.doc->SaveProjectToFile(Path("busy.kstt"), StoragePlainXml));  // free again
}

TEST_F(ProjectDocumentTest, SaveAsKeepsAFileItDidNotCreate) {
    WriteAll(Path("theirs.kstz"), "someone else's file");
    OpenDocument d = MakeSample();
    {
        HeldFile held(WideToUtf8(Path("theirs.kstz")));
        // Save As onto a file held by someone else must fail. It must write nothing into that file
        // and must not take the name as the document's path.
        EXPECT_FALSE(SaveAs(d, Path("theirs.kstz")));
    }
    EXPECT_EQ(ReadAll(Path("theirs.kstz")), "someone else's file");
    EXPECT_TRUE(d.doc->GetPathName().empty());
}

// The names made in a folder while it is watched, by creation ("+name") or
// by a rename into it (">name").
class FolderWatch {
public:
    // IN_CREATE records a name made in place and IN_MOVED_TO records one that arrived by rename.
    // The descriptor is non-blocking, so Events returns as soon as the queue is empty.
    explicit FolderWatch(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~FolderWatch() { ::close(fd_); }
    std::vector<std::string> Events() {
        std::vector<std::string> events;
        alignas(inotify_event) char buffer[16384];
        ssize_t n;
        // One read can return several records of varying length. Each record is a header followed
        // by len bytes of name, so the cursor steps by sizeof(inotify_event) + len.
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                events.push_back(((event->mask & IN_CREATE) ? "+" : ">") + std::string(event->name));
                at += sizeof(inotify_event) + event->len;
            }
        }
        return events;
    }

private:
    int fd_;
};

// A save killed between its lock and its rename must leave no empty file
// under a new name: nothing but the rename may make it.
TEST_F(ProjectDocumentTest, SaveAsToANewNameMakesTheFileOnlyByTheRename) {
    OpenDocument d = MakeSample();
    FolderWatch watch(dir.path().toStdString());
    ASSERT_TRUE(SaveAs(d, Path("new.kstz")));
    const std::vector<std::string> events = watch.Events();
    // No creation and exactly one rename of new.kstz means the file only ever appears whole. The
    // final listing then shows that no temporary is left beside it.
    EXPECT_EQ(std::count(events.begin(), events.end(), "+new.kstz"), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), ">new.kstz"), 1);
    EXPECT_EQ(NamesIn(dir.path().toStdString()), std::vector<std::string>{"new.kstz"});
}

// A project opened through a symbolic link is saved into the file the link
// names; the link stays.
TEST_F(ProjectDocumentTest, SavingThroughALinkWritesTheLinkedFile) {
    OpenDocument first = MakeSample();
    ASSERT_TRUE(SaveAs(first, Path("real.kstt")));
    // The link's relative target "real.kstt" resolves inside the same test folder.
    std::filesystem::create_symlink("real.kstt", WideToUtf8(Path("link.kstt")));
    OpenDocument d = Open(Path("link.kstt"));
    ASSERT_TRUE(d.doc);
    d.Model().name = "Through the link";
    d.doc->SetModifiedFlag(true);
    ASSERT_TRUE(d.doc->DoFileSave());
    // The link must still be a link afterwards, so the save wrote through it rather than replacing
    // it with a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(WideToUtf8(Path("link.kstt"))));
    OpenDocument real = Open(Path("real.kstt"));
    ASSERT_TRUE(real.doc);
    EXPECT_EQ(real.Model().name, "Through the link");
}

TEST_F(ProjectDocumentTest, AFailedWriteLeavesTheOldContentWhole) {
    OpenDocument d = MakeSample();
    ASSERT_TRUE(SaveAs(d, Path("keep.kstt")));
    const std::string before = ReadAll(Path("keep.kstt"));
    // Two hundred more iterations make the new content larger than the old, so only the new write
    // can pass the limit set below.
    for (int i = 0; i < 200; ++i)
        d.Model().AddIteration("More " + std::to_string(i));
    d.doc->SetModifiedFlag(true);

    // Writes beyond the old size fail, as on a full disk.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Passing RLIMIT_FSIZE raises SIGXFSZ, which would kill the process. With the signal ignored,
    // the write fails with EFBIG instead, and the message below checks for that error.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The limit sits 16 bytes above the old size. Old-sized content would still fit, but the grown
    // project cannot.
    small.rlim_cur = before.size() + 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = d.doc->DoFileSave();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(Path("keep.kstt")), before);
    EXPECT_TRUE(d.doc->IsModified());
    ASSERT_EQ(prompt.shown.size(), 1u);
    // The system's own words for the failed write.
    EXPECT_EQ(prompt.Text(0), "Error saving document.\nFile '" + WideToUtf8(Path("keep.kstt")) +
                                  "': " + std::string(std::strerror(EFBIG)));
}

// A disk that fills up during the save, whether the new content fits one
// write buffer (a few kilobytes) or needs many, in each format.
TEST_F(ProjectDocumentTest, AFullDiskFailsTheSaveAndLeavesNoTemporary) {
    for (const char* name : {"small.kstt", "small.kstz", "small.qvl"}) {
        for (int added : {0, 300}) {
            SCOPED_TRACE(std::string(name) + " +" + std::to_string(added));
            // Empties the folder first, so that the final listing sees only this case's file.
            for (const std::string& old : NamesIn(dir.path().toStdString()))
                std::filesystem::remove(dir.path().toStdString() + "/" + old);
            OpenDocument d = MakeSample();
            ASSERT_TRUE(SaveAs(d, Path(name)));
            const std::string before = ReadAll(Path(name));
            d.Model().name = "Renamed";
            for (int i = 0; i < added; ++i)
                d.Model().AddIteration("More " + std::to_string(i));
            d.doc->SetModifiedFlag(true);
            prompt.shown.clear();
            bool saved;
            {
                // Half the old size is too small even for the old content. The save must fail in
                // every format, whether it needs one write buffer (0 added) or many (300 added).
                FileSizeLimit limit(before.size() / 2);
                saved = d.doc->DoFileSave();
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(ReadAll(Path(name)), before);
            EXPECT_TRUE(d.doc->IsModified());
            EXPECT_EQ(NamesIn(dir.path().toStdString()), std::vector<std::string>{name});
            EXPECT_EQ(prompt.shown.size(), 1u) << "the user is told once";
        }
    }
}

TEST_F(ProjectDocumentTest, AShorterSaveKeepsNothingOfTheEarlierContent) {
    OpenDocument d = MakeSample();
    for (int i = 0; i < 50; ++i)
        d.Model().AddIteration("Filler " + std::to_string(i));
    ASSERT_TRUE(SaveAs(d, Path("short.kstt")));
    const size_t longer = ReadAll(Path("short.kstt")).size();
    OpenDocument small = MakeSample();
    small.Model().name = "Small";
    // Writes the small project over the longer file. If the file were not truncated, the old tail
    // with "Filler" would remain after the new end.
    ASSERT_TRUE(small.doc->SaveProjectToFile(Path("short.kstt"), StoragePlainXml));
    const std::string now = ReadAll(Path("short.kstt"));
    EXPECT_LT(now.size(), longer);
    EXPECT_EQ(now.find("Filler"), std::string::npos);
    EXPECT_NE(now.find("Small"), std::string::npos);
}

// The rename replaced the file: a folder sync that fails after it (a
// folder the user may write and search but not read) is no failed save,
// and the next save knows the file for its own, without a merge that would
// clear the undo history.
TEST_F(ProjectDocumentTest, AFolderSyncFailingAfterTheRenameIsNoFailedSave) {
    for (const char* name : {"late.kstt", "late.qvl"}) {
        SCOPED_TRACE(name);
        OpenDocument d = MakeSample();
        ASSERT_TRUE(SaveAs(d, Path(name)));
        prompt.shown.clear();  // what the binary form loses
        test::FolderSyncFailure failure(EACCES);
        Project& project = d.Model();
        // ApplyChange records an undo entry, which the checks at the end count.
        d.doc->ApplyChange(project, 0, [&] { project.name = "First"; });
        EXPECT_TRUE(d.doc->DoFileSave());
        EXPECT_TRUE(prompt.shown.empty()) << prompt.Text(0);
        EXPECT_FALSE(d.doc->IsModified());
        EXPECT_EQ(Open(Path(name)).Model().name, "First");

        d.doc->ApplyChange(project, 0, [&] { project.name = "Second"; });
        EXPECT_TRUE(d.doc->DoFileSave());
        EXPECT_TRUE(prompt.shown.empty()) << prompt.Text(0);
        EXPECT_EQ(Open(Path(name)).Model().name, "Second");
        // Two undo entries remain, so the second save did not merge. The ConflictAnsweredNo test
        // shows that taking another version empties this stack.
        ASSERT_EQ(project.undoHistory->undoStack.size(), 2u);
        ASSERT_TRUE(d.doc->UndoRedo(false));
        EXPECT_EQ(project.name, "First");
    }
}

// Another instance saves the same file between this document's load and
// its save.
class ExternalChangeTest : public ProjectDocumentTest {
protected:
    void SetUp() override {
        ProjectDocumentTest::SetUp();
        // The seed file is written first. mine then opens it, so mine's merger has that file as
        // its base.
        OpenDocument seed = MakeSample();
        ASSERT_TRUE(SaveAs(seed, Path("shared.kstt")));
        mine = Open(Path("shared.kstt"));
        ASSERT_TRUE(mine.doc);
    }
    void OtherInstanceRenames(const std::string& name) {
        // A second document opens the same file and saves over it directly, the way another
        // instance would.
        OpenDocument other = Open(Path("shared.kstt"));
        other.Model().name = name;
        ASSERT_TRUE(other.doc->SaveProjectToFile(Path("shared.kstt"), StoragePlainXml));
    }
    bool SaveMine() {
        // Every SaveMine changes the project name, the same field OtherInstanceRenames changes.
        // Those cases therefore conflict, while an iteration rename does not.
        mine.Model().name = "Mine";
        mine.doc->SetModifiedFlag(true);
        return mine.doc->DoFileSave();
    }
    std::string SavedName() { return Open(Path("shared.kstt")).Model().name; }

    OpenDocument mine;
};

TEST_F(ExternalChangeTest, AnUnchangedFileIsWrittenWithoutAQuestion) {
    EXPECT_TRUE(SaveMine());
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_EQ(SavedName(), "Mine");
}

TEST_F(ExternalChangeTest, ChangesToDifferentValuesAreMergedWithoutAQuestion) {
    {
        OpenDocument other = Open(Path("shared.kstt"));
        other.Model().iterations[1]->name = "Renamed by them";
        ASSERT_TRUE(other.doc->SaveProjectToFile(Path("shared.kstt"), StoragePlainXml));
    }
    EXPECT_TRUE(SaveMine());
    EXPECT_TRUE(prompt.shown.empty());
    OpenDocument saved = Open(Path("shared.kstt"));
    EXPECT_EQ(saved.Model().name, "Mine");
    EXPECT_EQ(saved.Model().iterations[1]->name, "Renamed by them");
    // A merge also brings their change into the open document, and the tree shows it.
    EXPECT_EQ(mine.Model().iterations[1]->name, "Renamed by them");
    EXPECT_EQ(Outline(mine.Tree()), Outline(saved.Tree()));
}

TEST_F(ExternalChangeTest, ConflictAnsweredYesWritesTheLocalProject) {
    OtherInstanceRenames("Theirs");
    prompt.Answer(PromptAnswer::Yes);
    EXPECT_TRUE(SaveMine());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].buttons, PromptButtons::YesNoCancel);
    // rfind with start position 0 returning 0 checks that the text begins with this sentence.
    EXPECT_EQ(prompt.Text(0).rfind("Automatic merge of local and server changes is impossible.", 0), 0u);
    EXPECT_EQ(SavedName(), "Mine");
}

TEST_F(ExternalChangeTest, ConflictAnsweredNoTakesTheOtherVersion) {
    OtherInstanceRenames("Theirs");
    // Selects Iteration 2's first story, Search. It must be selected again after the other version
    // replaces the model.
    mine.Tree().SelectNode(Node(mine.Tree(), {1, 0}));
    mine.Model().undoHistory->TakeProjectSnapshot(mine.Model());
    // Puts one entry on the undo stack, so that emptying it when their version is taken can be
    // seen.
    mine.Model().undoHistory->RecordProjectChange(mine.Model(), 0, false, true, UndoChanged, mine.Model().id);
    prompt.Answer(PromptAnswer::No);
    EXPECT_TRUE(SaveMine());
    EXPECT_EQ(mine.Model().name, "Theirs");
    EXPECT_EQ(SavedName(), "Theirs");
    EXPECT_TRUE(mine.Model().undoHistory->undoStack.empty());
    ASSERT_TRUE(mine.Tree().currentItem());
    EXPECT_EQ(mine.Tree().currentItem()->text(0), "Search");  // the same object, reselected
}

TEST_F(ExternalChangeTest, ConflictAnsweredCancelLeavesTheirFile) {
    OtherInstanceRenames("Theirs");
    const std::string theirs = ReadAll(Path("shared.kstt"));
    prompt.Answer(PromptAnswer::Cancel);
    EXPECT_FALSE(SaveMine());
    EXPECT_EQ(ReadAll(Path("shared.kstt")), theirs);
    EXPECT_TRUE(mine.doc->IsModified());
}

TEST_F(ExternalChangeTest, NoWithAnUnreadableOtherVersionCancels) {
    // The other version cannot be read, so answering No has nothing to load. The save is
    // cancelled, and both the file and the local model stay as they were.
    WriteAll(Path("shared.kstt"), "<garbage");
    prompt.Answer(PromptAnswer::No);
    EXPECT_FALSE(SaveMine());
    EXPECT_EQ(ReadAll(Path("shared.kstt")), "<garbage");
    EXPECT_EQ(mine.Model().name, "Mine");
    EXPECT_EQ(mine.Model().iterations.size(), 2u);
}

TEST_F(ExternalChangeTest, WithoutABaseTheFileIsNeverOverwrittenUnasked) {
    // The base could not be made (memory ran out at the open): the document
    // cannot tell whether the file changed since.
    WriteAll(Path("unreadable.kstt"), "<garbage");
    {
        std::FILE* garbage = std::fopen(WideToUtf8(Path("unreadable.kstt")).c_str(), "rb");
        ASSERT_TRUE(garbage);
        // Feeding the merger an unreadable file leaves it with no base. The save must then ask
        // before overwriting, even though nothing could be compared.
        EXPECT_FALSE(mine.doc->GetMerger().SetBaseFromFile(Path("shared.kstt"), garbage));
        std::fclose(garbage);
    }
    OtherInstanceRenames("Theirs");
    prompt.Answer(PromptAnswer::Cancel);
    EXPECT_FALSE(SaveMine());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(SavedName(), "Theirs");
}

TEST_F(ExternalChangeTest, TheBaseIsTheSavedProjectAndTheWrittenBytes) {
    EXPECT_TRUE(SaveMine());
    const Merger& merger = mine.doc->GetMerger();
    ASSERT_TRUE(merger.HasBase());
    EXPECT_EQ(merger.GetBase().name, "Mine");
    // The base's digest is of the bytes just written, so a later save can compare the file on disk
    // with them.
    EXPECT_EQ(merger.GetFileMd5(), Md5Hex(ReadAll(Path("shared.kstt"))));
    // Saved again without anyone else's change: no question.
    EXPECT_TRUE(SaveMine());
    EXPECT_TRUE(prompt.shown.empty());
    // Every byte counts, also in the forms that hold zero bytes.
    for (const char* name : {"mine.qvl", "mine.kstz", "mine.kstt"}) {
        // Each Save As moves the document to a new file, and the merger's digest must follow the
        // bytes of that file.
        ASSERT_TRUE(SaveAs(mine, Path(name)));
        const std::string bytes = ReadAll(Path(name));
        EXPECT_EQ(merger.GetFileMd5(), Md5Hex(bytes.data(), bytes.size())) << name;
    }
}

// Another instance renames its file over this one's while this save waits
// for the lock, after the file was digested ahead: the digest made ahead is
// of a file that is gone, so the new one is compared and merged.
TEST_F(ExternalChangeTest, AFileReplacedBeforeTheLockIsTakenGoesToTheMerge) {
    OpenDocument other = Open(Path("shared.kstt"));
    other.Model().name = "Theirs";
    ASSERT_TRUE(other.doc->SaveProjectToFile(Path("theirs.kstt"), StoragePlainXml));
    const std::string theirs = ReadAll(Path("theirs.kstt"));
    // Up to 1000 tries 2 ms apart give about two seconds of waiting. That is well beyond the 300
    // ms after which the other thread replaces the file and lets go of it.
    ProjectFileLock::retries = 1000;
    ProjectFileLock::retryDelayMs = 2;
    auto held = std::make_unique<HeldFile>(WideToUtf8(Path("shared.kstt")));
    std::thread otherInstance([&] {
        // Long after this save digested the file, while it waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The rename comes first and the release after it. By the time the save gets the lock, the
        // file it digested ahead is already gone.
        std::rename(WideToUtf8(Path("theirs.kstt")).c_str(), WideToUtf8(Path("shared.kstt")).c_str());
        held.reset();
    });
    prompt.Answer(PromptAnswer::Cancel);
    const bool saved = SaveMine();
    otherInstance.join();
    EXPECT_FALSE(saved);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(ReadAll(Path("shared.kstt")), theirs);
}

TEST_F(ProjectDocumentTest, AHugeSparseFileIsRefusedAtOnce) {
    OpenDocument d = MakeSample();
    ASSERT_TRUE(SaveAs(d, Path("huge.qvl")));
    prompt.shown.clear();  // what the binary form loses
    std::error_code error;
    // 172 GB apparent size, a few KB on disk: the records are all there.
    std::filesystem::resize_file(WideToUtf8(Path("huge.qvl")), uintmax_t{172} << 30, error);
    if (error)
        GTEST_SKIP() << "no sparse files here: " << error.message();
    EXPECT_FALSE(Open(Path("huge.qvl")).doc);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.Text(0), "Cannot open file '" + WideToUtf8(Path("huge.qvl")) + "'\nFile '" +
                                  WideToUtf8(Path("huge.qvl")) + "': The file is too large.");
}

TEST_F(ProjectDocumentTest, ReplacingTheProjectSelectsTheProjectNodeWhenTheObjectIsGone) {
    OpenDocument d = MakeSample();
    // Selects Index, the only task of Search in Iteration 2. The replacement project has no such
    // object.
    d.Tree().SelectNode(Node(d.Tree(), {1, 0, 0}));
    EXPECT_EQ(ViewOf(*d.doc)->GetShownSheet().kind, SheetKind::Task);
    auto replacement = std::make_unique<Project>();
    replacement->name = "Apollo";
    replacement->AddIteration("Only");
    // Nothing in the replacement matches the selected task, so the selection falls back to the
    // project node and the view shows the project sheet.
    d.doc->ReplaceProject(std::move(replacement));
    ASSERT_TRUE(d.Tree().currentItem());
    EXPECT_EQ(d.Tree().GetNodeKind(d.Tree().currentItem()), NodeProject);
    EXPECT_EQ(ViewOf(*d.doc)->GetShownSheet().kind, SheetKind::Project);
    EXPECT_EQ(Outline(d.Tree()), "Apollo\n  Only\n");
}

// Each message keeps its first line and says in a second which file and
// why: the system's reason or the reader's own words.
TEST_F(ProjectDocumentTest, UnreadableFilesGiveTheirMessageNamingTheFileAndTheReason) {
    OpenDocument d = MakeSample();
    ASSERT_TRUE(SaveAs(d, Path("whole.kstz")));
    ASSERT_TRUE(SaveAs(d, Path("whole.qvl")));
    const std::string kstz = ReadAll(Path("whole.kstz"));
    const std::string qvl = ReadAll(Path("whole.qvl"));
    WriteAll(Path("cut.kstz"), kstz.substr(0, kstz.size() / 2));
    WriteAll(Path("cut.qvl"), qvl.substr(0, qvl.size() / 2));
    std::string badCheck = kstz;
    // A gzip file ends with a 4-byte CRC-32 and a 4-byte length, so size − 8 is the CRC's first
    // byte. XOR with 0x55 flips four of its bits.
    badCheck[badCheck.size() - 8] ^= 0x55;  // the trailer's CRC
    WriteAll(Path("check.kstz"), badCheck);
    WriteAll(Path("bad.kstt"), "<?xml version=\"1.0\"?>\n<kestrelmonde><nothing/></kestrelmonde>\n");
    WriteAll(Path("torn.kstt"), "<?xml version=\"1.0\"?>\n<kestrelmonde>\n<project name=\"a\"><iteration");
    WriteAll(Path("notes.kstt"), std::string(64, 'n'));
    // Only the two gzip magic bytes are written, so the reason must say the file holds 2 bytes.
    WriteAll(Path("tiny.kstz"), "\x1F\x8B");
    std::filesystem::create_directory(WideToUtf8(Path("folder.kstz")));
    struct Case {
        const char* name;
        const char* first;
        const char* reason;
    };
    const Case cases[] = {
        {"missing.kstt", "Failed to open document.", "No such file or directory"},
        {"folder.kstz", "Failed to open document.", "Is a folder, not a file"},
        {"cut.kstz", "Error reading XML data file", "the compressed data is cut short at byte "},
        {"check.kstz", "Error reading XML data file", "the compressed data is damaged at byte "},
        {"cut.qvl", "Cannot read data from file", "the records break off or do not fit at byte "},
        {"bad.kstt", "Error reading XML data file", "no <project> element"},
        {"torn.kstt", "Error reading XML data file", "line 3: "},
        {"notes.kstt", "Unsupported file format", "Its first bytes are not those of a project file."},
        {"tiny.kstz", "Cannot read file '%1%'", "The file holds only 2 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.shown.clear();
        EXPECT_FALSE(Open(Path(c.name)).doc);
        ASSERT_EQ(prompt.shown.size(), 1u);
        const std::string path = WideToUtf8(Path(c.name));
        std::string first = c.first;
        // "%1%" in a case's first line is replaced by the file's full path before the compare.
        if (const size_t at = first.find("%1%"); at != std::string::npos)
            first.replace(at, 3, path);
        const std::string text = prompt.Text(0);
        const size_t lineBreak = text.find('\n');
        ASSERT_NE(lineBreak, std::string::npos) << text;
        EXPECT_EQ(text.substr(0, lineBreak), first);
        const std::string detail = text.substr(lineBreak + 1);
        const std::string named = "File '" + path + "': ";
        // The second line must begin with "File '<path>': ", followed by a non-empty reason that
        // contains the case's text.
        ASSERT_EQ(detail.rfind(named, 0), 0u) << detail;
        EXPECT_GT(detail.size(), named.size()) << "a reason is given";
        EXPECT_NE(detail.find(c.reason, named.size()), std::string::npos) << detail;
    }
}

// Under an address-space limit no worker thread can start: the open runs
// on the calling thread (or fails with its message), and the program lives.
TEST_F(ProjectDocumentTest, AnOpenWithoutAThreadToBeHadStillEndsProperly) {
    OpenDocument d = MakeSample();
    ASSERT_TRUE(SaveAs(d, Path("plan.kstt")));
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    // Exit code 0 means the file opened with both iterations, and 2 means it failed with exactly
    // one message. Code 3 (the limit could not be set) and code 1 both fail the test.
    const auto openedOrTold = [](int status) {
        return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2);
    };
    // EXPECT_EXIT runs the block in a child process, so the address-space limit never reaches the
    // remaining tests. std::_Exit ends the child without running destructors.
    EXPECT_EXIT(
        {
            OpenDocument again = Make();
            if (!LeaveNoThreadToStart(6 << 20))
                std::_Exit(3);
            const bool opened = again.doc->OnOpenDocument(Path("plan.kstt"));
            std::_Exit(opened && again.Model().iterations.size() == 2 ? 0
                                                                      : (prompt.shown.size() == 1 ? 2 : 1));
        },
        openedOrTold, "");
#endif
}

TEST_F(ProjectDocumentTest, CloseAsksToSaveAModifiedDocument) {
    OpenDocument d = MakeSample();
    ASSERT_TRUE(SaveAs(d, Path("close.kstz")));
    d.doc->SetModifiedFlag(true);
    prompt.Answer(PromptAnswer::Cancel);
    // Cancel keeps the document open and modified. Yes then saves it and clears the modified flag.
    EXPECT_FALSE(d.doc->SaveModified());
    prompt.Answer(PromptAnswer::Yes);
    EXPECT_TRUE(d.doc->SaveModified());
    EXPECT_FALSE(d.doc->IsModified());
    // Text(0) is the first question asked, the one answered Cancel. It names the file by its title
    // only.
    EXPECT_EQ(prompt.Text(0), "Save changes to close.kstz?");
}

}  // namespace
}  // namespace km::test
