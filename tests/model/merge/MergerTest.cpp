// The document's merger on real files: the base and its digest, external
// changes, and the merge of the other version with the local project.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <vector>

#include "core/Digests.h"
#include "core/TextEncoding.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/merge/MergeTestTools.h"
#include "model/merge/Merger.h"
#include "model/xml/XmlTestTools.h"

namespace km {
namespace {

using test::St;
using test::Tk;

enum class Format { Compressed, Plain, Binary };

bool WriteProjectFile(Project& project, const std::string& path, Format format) {
    if (format == Format::Binary)
        return WriteBinaryProjectFile(project, path);
    XMLSerializer writer(&project);
    return test::SaveProjectFile(writer, path, format == Format::Compressed);
}

struct File {
    std::FILE* f;
    explicit File(const std::string& path, const char* mode = "rb") : f(std::fopen(path.c_str(), mode)) {}
    ~File() {
        if (f)
            std::fclose(f);
    }
};

class MergerFiles : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override {
        path = dir.File(GetParam() == Format::Binary ? "p.qvl" : "p.kstz");
        widePath = Utf8ToWide(path);
        auto source = test::MakeMergeBase(0);
        ASSERT_TRUE(WriteProjectFile(*source, path, GetParam()));
    }

    // What a document does when it opens the file: the base is the project
    // it read, with the digest of the bytes it read.
    std::unique_ptr<Project> Open(Merger& merger) {
        auto project = std::make_unique<Project>();
        File file(path);
        EXPECT_TRUE(Merger::LoadProjectFile(file.f, *project, widePath));
        EXPECT_TRUE(TakeAsBase(merger, *project));
        return project;
    }

    // The project just read or written becomes the base, with the digest
    // of the file's bytes.
    bool TakeAsBase(Merger& merger, const Project& project) const {
        const std::vector<uint8_t> bytes = FileBytes();
        std::promise<std::string> digest;
        digest.set_value(Md5Hex(bytes.data(), bytes.size()));
        return merger.SetBaseFromCopy(widePath, Merger::CopyForBase(project), digest.get_future());
    }

    std::vector<uint8_t> FileBytes() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    bool Changed(const Merger& merger) {
        File file(path);
        return merger.IsFileChanged(widePath, file.f);
    }

    test::TempDir dir;
    std::string path;
    std::u16string widePath;
};

TEST_P(MergerFiles, SomeoneElsesSaveIsDetectedAndMergedWithLocalEdits) {
    Merger mine;
    auto local = Open(mine);
    EXPECT_FALSE(mine.GetBase().isNew);
    EXPECT_FALSE(Changed(mine));

    // Another instance opens the same file, edits and saves it.
    Merger theirs;
    auto elsewhere = Open(theirs);
    Tk(*elsewhere, 0, 0, 0).name = "renamed elsewhere";
    St(*elsewhere, 1, 1).description = "described elsewhere";
    elsewhere->iterations[1]->AddStory("THEIRS");
    ASSERT_TRUE(WriteProjectFile(*elsewhere, path, GetParam()));

    Tk(*local, 1, 0, 1).estimation = 42.0f;
    local->iterations[0]->AddStory("MINE");
    local->name = "renamed here";

    ASSERT_TRUE(Changed(mine));
    File file(path);
    mine.LoadOtherFromFile(file.f);
    ASSERT_TRUE(mine.HasOther());
    Project merged;
    ASSERT_TRUE(mine.Merge(*local, merged));
    EXPECT_EQ("renamed elsewhere", Tk(merged, 0, 0, 0).name);
    EXPECT_EQ("described elsewhere", St(merged, 1, 1).description);
    EXPECT_EQ("THEIRS", St(merged, 1, 2).shortName);
    EXPECT_EQ(42.0f, Tk(merged, 1, 0, 1).estimation);
    EXPECT_EQ("MINE", St(merged, 0, 2).shortName);
    EXPECT_EQ("renamed here", merged.name);
    // The merge never moves the base: it is renewed from the file written next.
    EXPECT_EQ("Task 0", Tk(const_cast<Project&>(mine.GetBase()), 0, 0, 0).name);

    ASSERT_TRUE(WriteProjectFile(merged, path, GetParam()));
    ASSERT_TRUE(TakeAsBase(mine, merged));
    EXPECT_FALSE(Changed(mine));
    // The base is a copy: later edits of the saved project do not move it.
    merged.name = "edited after the save";
    EXPECT_EQ("renamed here", mine.GetBase().name);
}

TEST_P(MergerFiles, OnlyTheContentCounts) {
    Merger merger;
    Open(merger);
    std::string digest;
    {
        File file(path);
        ASSERT_TRUE(ComputeFileMd5(file.f, digest));
    }
    EXPECT_EQ(digest, merger.GetFileMd5());
    EXPECT_EQ(widePath, merger.GetPath());

    // Rewritten with the same bytes: not changed.
    const std::string bytes = test::ReadBytes(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_FALSE(Changed(merger));

    // Opened under another name (Save As target): never reported.
    {
        File file(path);
        EXPECT_FALSE(merger.IsFileChanged(widePath + u".copy", file.f));
    }

    // One byte changed at the end: changed.
    std::string touched = bytes;
    touched.back() ^= 0x01;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << touched;
    EXPECT_TRUE(Changed(merger));
}

INSTANTIATE_TEST_SUITE_P(AllFormats, MergerFiles,
                         ::testing::Values(Format::Compressed, Format::Plain, Format::Binary));

// The identity recorded with the base stands for the digest while the file
// keeps it; a file written in place or replaced is compared by content.
// The digest recorded here is deliberately wrong, so that any comparison
// of content shows up as a change.
TEST(Merger, TheFileAsRecordedIsUnchangedWithoutBeingRead) {
    test::TempDir dir;
    const std::string path = dir.File("p.kstt");
    const std::u16string wide = Utf8ToWide(path);
    const auto renamedOver = [&] {
        test::WriteBytes(path + ".new", test::ReadBytes(path));
        std::rename((path + ".new").c_str(), path.c_str());
    };
    const auto appended = [&] { std::ofstream(path, std::ios::binary | std::ios::app) << " "; };
    for (const auto& change : {std::function<void()>(renamedOver), std::function<void()>(appended)}) {
        test::WriteBytes(path, "<?xml version=\"1.0\"?><kestrelmonde/>");
        FileIdentity identity;
        ASSERT_TRUE(FileIdentityOfPath(path, identity));
        std::promise<std::string> wrong;
        wrong.set_value("not the digest");
        Merger merger;
        ASSERT_TRUE(merger.SetBaseFromCopy(wide, std::make_unique<Project>(), wrong.get_future(), identity));
        EXPECT_FALSE(merger.DigestFileAhead(wide));
        {
            File file(path);
            EXPECT_FALSE(merger.IsFileChanged(wide, file.f));
        }
        change();
        EXPECT_TRUE(merger.DigestFileAhead(wide));
        File file(path);
        EXPECT_TRUE(merger.IsFileChanged(wide, file.f));
    }
}

TEST(Merger, WithoutABaseNothingIsChangedOrMerged) {
    test::TempDir dir;
    const std::string path = dir.File("any.kstt");
    std::ofstream(path) << "whatever";
    Merger merger;
    File file(path);
    EXPECT_FALSE(merger.IsFileChanged(Utf8ToWide(path), file.f));
    Project someone;
    someone.name = "kept";
    EXPECT_FALSE(merger.TakeOther(someone));
    EXPECT_FALSE(merger.HasOther());
    merger.LoadOtherFromFile(file.f);
    EXPECT_FALSE(merger.HasOther());
    Project result;
    result.name = "untouched";
    EXPECT_FALSE(merger.Merge(someone, result));
    EXPECT_EQ("untouched", result.name);
}

TEST(Merger, AFileReplacedByAnUnknownFormatCannotBeMerged) {
    test::TempDir dir;
    const std::string path = dir.File("p.kstt");
    const std::u16string wide = Utf8ToWide(path);
    auto source = test::MakeMergeBase(1);
    ASSERT_TRUE(WriteProjectFile(*source, path, Format::Plain));
    Merger merger;
    {
        File file(path);
        ASSERT_TRUE(merger.SetBaseFromFile(wide, file.f));
    }
    ASSERT_TRUE(merger.TakeOther(*source));  // an other version from before
    std::ofstream(path, std::ios::trunc) << std::string(100, 'z');
    File file(path);
    EXPECT_TRUE(merger.IsFileChanged(wide, file.f));
    merger.LoadOtherFromFile(file.f);
    EXPECT_FALSE(merger.HasOther());
    Project result;
    EXPECT_FALSE(merger.Merge(*source, result));

    // The same file read as a base leaves the merger without one, and a
    // file it cannot compare with counts as changed, so that a save asks
    // before it writes over it.
    EXPECT_FALSE(merger.SetBaseFromFile(wide, file.f));
    EXPECT_FALSE(merger.HasBase());
    EXPECT_TRUE(merger.IsFileChanged(wide, file.f));
    EXPECT_FALSE(merger.IsFileChanged(Utf8ToWide(dir.File("other.kstt")), file.f));
}

TEST(Merger, AFileThatCannotBeReadCountsAsChanged) {
    test::TempDir dir;
    const std::string path = dir.File("p.kstz");
    const std::u16string wide = Utf8ToWide(path);
    auto source = test::MakeMergeBase(0);
    ASSERT_TRUE(WriteProjectFile(*source, path, Format::Compressed));
    Merger merger;
    {
        File file(path);
        ASSERT_TRUE(merger.SetBaseFromFile(wide, file.f));
    }
    File writeOnly(path, "ab");  // open, but nothing can be read from it
    ASSERT_NE(nullptr, writeOnly.f);
    EXPECT_TRUE(merger.IsFileChanged(wide, writeOnly.f));
    EXPECT_TRUE(merger.IsFileChanged(wide, nullptr));
}

TEST(Merger, ServerBaseOtherVersionAndDetach) {
    auto onServer = test::MakeMergeBase(1);
    onServer->serverDocumentName = "Team plan";
    onServer->serverTimestamp = 7;
    Merger merger;
    merger.SetBase(*onServer);
    EXPECT_TRUE(merger.HasBase());
    EXPECT_EQ(u"Team plan", merger.GetPath());
    EXPECT_TRUE(merger.GetFileMd5().empty());

    // A later save of the document into a file is no external change.
    test::TempDir dir;
    const std::string path = dir.File("Team plan");
    std::ofstream(path) << "different content";
    {
        File file(path);
        EXPECT_FALSE(merger.IsFileChanged(Utf8ToWide(path), file.f));
    }

    auto newer = std::make_unique<Project>();
    newer->CopyFrom(*onServer);
    newer->serverTimestamp = 9;
    Tk(*newer, 0, 0, 0).name = "theirs";
    ASSERT_TRUE(merger.TakeOther(*newer));
    newer.reset();  // the merger keeps its own copy

    auto local = std::make_unique<Project>();
    local->CopyFrom(*onServer);
    Tk(*local, 0, 0, 1).name = "mine";
    Project result;
    ASSERT_TRUE(merger.Merge(*local, result));
    EXPECT_EQ("theirs", Tk(result, 0, 0, 0).name);
    EXPECT_EQ("mine", Tk(result, 0, 0, 1).name);
    EXPECT_EQ(9, result.serverTimestamp);
    EXPECT_TRUE(merger.HasOther());

    std::unique_ptr<Project> detached = merger.DetachOther();
    ASSERT_TRUE(detached);
    EXPECT_EQ("theirs", Tk(*detached, 0, 0, 0).name);
    EXPECT_FALSE(merger.HasOther());
    EXPECT_TRUE(merger.GetOther().iterations.empty());
    EXPECT_FALSE(merger.Merge(*local, result));
}

TEST(Merger, TheServerCopyTakenInIsTheBaseOfTheNextMerge) {
    auto opened = test::MakeMergeBase(1);
    opened->serverTimestamp = 7;
    Merger merger;
    ASSERT_FALSE(merger.TakeOtherAsBase());  // nothing taken yet
    merger.SetBase(*opened);

    // Another user renames task 0 twice; the local copy renames task 1 and
    // takes each server copy in between.
    Project local;
    local.CopyFrom(*opened);
    Tk(local, 0, 0, 1).name = "mine";
    for (const auto& [theirs, revision] : {std::pair{"first", 8}, std::pair{"second", 9}}) {
        auto server = std::make_unique<Project>();
        server->CopyFrom(merger.GetBase());
        server->serverTimestamp = revision;
        Tk(*server, 0, 0, 0).name = theirs;
        ASSERT_TRUE(merger.TakeOther(*server));
        Project merged;
        ASSERT_TRUE(merger.Merge(local, merged)) << theirs;
        ASSERT_TRUE(merger.TakeOtherAsBase());
        local.CopyFrom(merged);
        EXPECT_EQ(theirs, Tk(local, 0, 0, 0).name);
        EXPECT_EQ("mine", Tk(local, 0, 0, 1).name);
        // The base is the server's copy, not the merged project.
        EXPECT_EQ(revision, merger.GetBase().serverTimestamp);
        EXPECT_EQ(theirs, Tk(const_cast<Project&>(merger.GetBase()), 0, 0, 0).name);
        EXPECT_NE("mine", Tk(const_cast<Project&>(merger.GetBase()), 0, 0, 1).name);
        EXPECT_FALSE(merger.HasOther());
    }
}

// A merge may put one side's change date over the other's records: the
// result holds them as the grids show them, and the task counts as changed.
TEST(Merger, AMergedProjectHoldsItsDayRecordsAsShown) {
    auto onServer = test::MakeMergeBase(ProjectTypeScrum);
    Merger merger;
    merger.SetBase(*onServer);
    auto newer = std::make_unique<Project>();
    newer->CopyFrom(*onServer);
    Task& changed = Tk(*newer, 0, 0, 0);
    changed.change = true;
    changed.changeDate = test::WorkDate(3);
    ASSERT_TRUE(merger.TakeOther(*newer));

    Project result;
    ASSERT_TRUE(merger.Merge(*onServer, result));
    const Task& merged = Tk(result, 0, 0, 0);
    ASSERT_TRUE(merged.change);
    EXPECT_EQ(merged.days[0], (TaskDayRecord{0, 0, 10}));
    EXPECT_EQ(merged.days[1], (TaskDayRecord{0, 0, 0}));
    EXPECT_EQ(merged.days[2], (TaskDayRecord{0, 1, 7}));
    EXPECT_EQ(merged.syncStatus, SyncModified);
}

}  // namespace
}  // namespace km
