#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/BinaryArchive.h"
#include "platform/FileIdentity.h"
#include "platform/FileKind.h"
#include "platform/SafeFile.h"
#include "support/FileFaults.h"

namespace km {
namespace {

namespace fs = std::filesystem;
using test::FileBytes;
using test::FileSizeLimit;
using test::NamesIn;
using test::PatternBytes;

class SafeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "km-safefile-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        dir_ = pattern;
        path_ = dir_ + "/plan.kstz";
    }
    void TearDown() override { fs::remove_all(dir_); }

    void WriteOld(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    mode_t ModeOf(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(0, ::stat(path.c_str(), &info));
        return info.st_mode & 07777;
    }

    std::string dir_;
    std::string path_;
};

// The write fails once the limit is reached, as on a disk that fills up:
// in the first block for small content, after many blocks for large.
TEST_F(SafeFileTest, AWriteFailingMidwayKeepsTheOldFileAndLeavesNoTemporary) {
    const std::string old = PatternBytes(3000, 'o');
    for (size_t size : {size_t{6000}, size_t{15000}, size_t{400000}}) {
        WriteOld(old);
        SafeFileWriter writer(path_);
        ASSERT_TRUE(writer.Open());
        const std::string fresh = PatternBytes(size, 'n');
        bool ok;
        {
            FileSizeLimit limit(size / 2);
            ok = writer.Write(fresh.data(), fresh.size()) && writer.Commit();
        }
        EXPECT_FALSE(ok) << size;
        EXPECT_EQ(EFBIG, writer.Error()) << size;
        EXPECT_FALSE(writer.Commit()) << "a failed writer stays failed";
        EXPECT_EQ(old, FileBytes(path_)) << size;
        EXPECT_EQ(std::vector<std::string>{"plan.kstz"}, NamesIn(dir_)) << size;

        FileSizeLimit limit(size / 2);
        EXPECT_FALSE(WriteFileSafely(path_, fresh)) << size;
        EXPECT_EQ(old, FileBytes(path_)) << size;
        EXPECT_EQ(std::vector<std::string>{"plan.kstz"}, NamesIn(dir_)) << size;
    }
}

TEST_F(SafeFileTest, ReplacesTheContentAndKeepsTheOldMode) {
    WriteOld("old");
    ASSERT_EQ(0, ::chmod(path_.c_str(), 0640));
    ASSERT_TRUE(WriteFileSafely(path_, "new content"));
    EXPECT_EQ("new content", FileBytes(path_));
    EXPECT_EQ(0640u, ModeOf(path_));

    // A new file gets the usual mode, a private one 0600 whatever was there.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(WriteFileSafely(dir_ + "/fresh", ""));
    EXPECT_EQ(0644u, ModeOf(dir_ + "/fresh"));
    ::umask(mask);
    ASSERT_EQ(0, ::chmod(path_.c_str(), 0644));
    ASSERT_TRUE(WriteFileSafely(path_, "secret", {.privateToUser = true}));
    EXPECT_EQ(0600u, ModeOf(path_));
    EXPECT_EQ(2u, NamesIn(dir_).size());
}

TEST_F(SafeFileTest, FailuresBeforeTheRenameLeaveTheTargetAlone) {
    // A folder in the way: refused at once, or, when it comes after the
    // temporary was made, at the commit after a complete write.
    fs::create_directory(path_);
    SafeFileWriter refused(path_);
    EXPECT_FALSE(refused.Open());
    EXPECT_EQ(kNotAFileError, refused.Error());
    fs::remove(path_);
    SafeFileWriter blocked(path_);
    ASSERT_TRUE(blocked.Open());
    EXPECT_TRUE(blocked.Write("x", 1));
    fs::create_directory(path_);
    EXPECT_FALSE(blocked.Commit());
    EXPECT_EQ(kNotAFileError, blocked.Error());
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_EQ(std::vector<std::string>{"plan.kstz"}, NamesIn(dir_));

    SafeFileWriter missing(dir_ + "/no/such/folder.kstz");
    EXPECT_FALSE(missing.Open());
    EXPECT_EQ(ENOENT, missing.Error());
    EXPECT_FALSE(missing.Write("x", 1));

    // Abandoned without Commit.
    fs::remove(path_);
    WriteOld("old");
    {
        SafeFileWriter abandoned(path_);
        ASSERT_TRUE(abandoned.Open());
        EXPECT_TRUE(abandoned.Write("new", 3));
    }
    EXPECT_EQ("old", FileBytes(path_));
    EXPECT_EQ(std::vector<std::string>{"plan.kstz"}, NamesIn(dir_));
}

// Once renamed, the file holds the new content: a folder sync that fails
// afterwards does not make the commit a failure.
TEST_F(SafeFileTest, AFolderSyncFailingAfterTheRenameStillCommits) {
    WriteOld("old");
    test::FolderSyncFailure failure(EACCES);
    for (bool asNew : {false, true}) {
        if (asNew)
            fs::remove(path_);
        SafeFileWriter writer(path_);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Write("new", 3));
        if (asNew)
            EXPECT_EQ(SafeFileWriter::Outcome::Done, writer.CommitAsNew());
        else
            EXPECT_TRUE(writer.Commit());
        EXPECT_EQ(0, writer.Error());
        EXPECT_EQ("new", FileBytes(path_));
        ASSERT_TRUE(writer.Committed());
        FileIdentity now;
        ASSERT_TRUE(FileIdentityOfPath(path_, now));
        EXPECT_EQ(now, *writer.Committed());
        EXPECT_EQ(std::vector<std::string>{"plan.kstz"}, NamesIn(dir_));
    }
}

// A save killed before its rename leaves a full temporary; the next save of
// the file removes it, but never the temporary of a save still running.
TEST_F(SafeFileTest, TheNextSaveRemovesTheTemporaryOfAKilledSave) {
    WriteOld("old");
    const std::string content = PatternBytes(100000, 'k');
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        SafeFileWriter writer(path_);
        if (writer.Open() && writer.Write(content.data(), content.size()))
            raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(2u, NamesIn(dir_).size()) << "the killed save left its temporary";
    EXPECT_EQ("old", FileBytes(path_));

    SafeFileWriter running(path_);
    ASSERT_TRUE(running.Open());
    ASSERT_TRUE(running.Write("running", 7));
    ASSERT_TRUE(WriteFileSafely(path_, "next"));
    EXPECT_EQ("next", FileBytes(path_));
    EXPECT_EQ(2u, NamesIn(dir_).size()) << "only the running save's temporary is left";
    ASSERT_TRUE(running.Commit());
    EXPECT_EQ("running", FileBytes(path_));
    EXPECT_EQ(std::vector<std::string>{"plan.kstz"}, NamesIn(dir_));

    // A file that merely starts like the target is no leftover.
    std::ofstream(dir_ + "/plan.kstz.backup") << "mine";
    std::ofstream(dir_ + "/.plan.kstz.saving-mine") << "mine too";
    ASSERT_TRUE(WriteFileSafely(path_, "again"));
    EXPECT_EQ(3u, NamesIn(dir_).size());
}

// As editors do: the file a link names is replaced, the link stays; a
// dangling link gets its file made. Relative links are read from their own
// folder, and a chain is followed to its end.
TEST_F(SafeFileTest, ALinkKeepsPointingAtTheReplacedFile) {
    fs::create_directory(dir_ + "/elsewhere");
    const std::string real = dir_ + "/elsewhere/real.kstz";
    std::ofstream(real) << "old";
    ASSERT_EQ(0, ::chmod(real.c_str(), 0640));
    fs::create_symlink("elsewhere/real.kstz", dir_ + "/hop");
    fs::create_symlink("hop", path_);
    ASSERT_TRUE(WriteFileSafely(path_, "new"));
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_TRUE(fs::is_symlink(dir_ + "/hop"));
    EXPECT_EQ("new", FileBytes(real));
    EXPECT_EQ(0640u, ModeOf(real));
    EXPECT_EQ(std::vector<std::string>{"real.kstz"}, NamesIn(dir_ + "/elsewhere"));

    const std::string dangling = dir_ + "/dangling.kstz";
    fs::create_symlink(dir_ + "/elsewhere/made.kstz", dangling);
    ASSERT_TRUE(WriteFileSafely(dangling, "made"));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ("made", FileBytes(dir_ + "/elsewhere/made.kstz"));

    // A failed write leaves both the link and its file alone.
    FileSizeLimit limit(4);
    EXPECT_FALSE(WriteFileSafely(path_, "too long"));
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ("new", FileBytes(real));
}

// Root saving another user's file leaves it theirs.
// A named pipe at the name (or at a link's end) is never replaced: refused
// before anything is written, and again at the rename when it came after
// the temporary was made. (The window tests hold the other kinds.)
TEST_F(SafeFileTest, ANamedPipeIsNeverReplacedByTheFile) {
    ASSERT_EQ(0, ::mkfifo(path_.c_str(), 0600));
    SafeFileWriter refused(path_);
    EXPECT_FALSE(refused.Open());
    EXPECT_EQ(kNotAFileError, refused.Error());
    const std::string link = dir_ + "/link.qvl";
    ASSERT_EQ(0, ::symlink("plan.kstz", link.c_str()));
    EXPECT_FALSE(WriteFileSafely(link, "new"));
    EXPECT_EQ(FileKind::NamedPipe, FileKindAt(path_));

    ASSERT_EQ(0, ::unlink(path_.c_str()));
    SafeFileWriter writer(path_);
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.Write("new", 3));
    ASSERT_EQ(0, ::mkfifo(path_.c_str(), 0600));
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ(kNotAFileError, writer.Error());
    EXPECT_EQ(FileKind::NamedPipe, FileKindAt(path_));
    std::vector<std::string> names = NamesIn(dir_);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"link.qvl", "plan.kstz"}), names);
}

TEST_F(SafeFileTest, TheReplacedFileKeepsItsOwnerAndGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    WriteOld("theirs");
    ASSERT_EQ(0, ::chown(path_.c_str(), 4321, 4322));
    ASSERT_EQ(0, ::chmod(path_.c_str(), 0604));
    ASSERT_TRUE(WriteFileSafely(path_, "still theirs"));
    struct stat info {};
    ASSERT_EQ(0, ::stat(path_.c_str(), &info));
    EXPECT_EQ(4321u, info.st_uid);
    EXPECT_EQ(4322u, info.st_gid);
    EXPECT_EQ(0604u, info.st_mode & 07777);
}

// A new file is made by the rename alone; where another writer made it
// meanwhile, the temporary stays and may still replace it.
TEST_F(SafeFileTest, CommitAsNewNeverReplacesAFile) {
    SafeFileWriter fresh(path_);
    ASSERT_TRUE(fresh.Open());
    ASSERT_TRUE(fresh.Write("first", 5));
    EXPECT_EQ(SafeFileWriter::Outcome::Done, fresh.CommitAsNew());
    EXPECT_EQ("first", FileBytes(path_));

    SafeFileWriter late(path_);
    ASSERT_TRUE(late.Open());
    ASSERT_TRUE(late.Write("second", 6));
    EXPECT_EQ(SafeFileWriter::Outcome::Exists, late.CommitAsNew());
    EXPECT_EQ("first", FileBytes(path_));
    EXPECT_TRUE(late.Commit());
    EXPECT_EQ("second", FileBytes(path_));
    EXPECT_EQ(std::vector<std::string>{"plan.kstz"}, NamesIn(dir_));
}

// What a save digests beside its write: read back through a descriptor of
// its own that holds no lock on the file once it is renamed, and the
// committed file's identity, which the target keeps until someone changes it.
TEST_F(SafeFileTest, AReaderOfTheTemporaryOutlivesTheCommitWithoutItsLock) {
    WriteOld("old");
    SafeFileWriter writer(path_);
    EXPECT_EQ(-1, writer.OpenForReading());
    ASSERT_TRUE(writer.Open());
    const int reader = writer.OpenForReading();
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(writer.Write("new content", 11));
    EXPECT_FALSE(writer.Committed());
    ASSERT_TRUE(writer.Commit());

    char back[32] = {};
    EXPECT_EQ(11, ::pread(reader, back, sizeof back, 0));
    EXPECT_EQ("new content", std::string(back));
    const int other = ::open(path_.c_str(), O_RDONLY);
    EXPECT_EQ(0, ::flock(other, LOCK_EX | LOCK_NB));
    ::close(other);
    ::close(reader);

    FileIdentity now;
    ASSERT_TRUE(FileIdentityOfPath(path_, now));
    ASSERT_TRUE(writer.Committed());
    EXPECT_EQ(now, *writer.Committed());
    std::ofstream(path_, std::ios::binary | std::ios::app) << "!";
    ASSERT_TRUE(FileIdentityOfPath(path_, now));
    EXPECT_NE(now, *writer.Committed());
}

TEST_F(SafeFileTest, BinaryArchiveWritesThroughIt) {
    const std::string old = PatternBytes(2000, 'o');
    for (size_t size : {size_t{5000}, size_t{300000}}) {
        WriteOld(old);
        auto archive = BinaryArchive::CreateForWriting(path_);
        ASSERT_TRUE(archive);
        const std::string fresh = PatternBytes(size, 'b');
        FileSizeLimit limit(size / 2);
        archive->Write(fresh.data(), fresh.size());
        EXPECT_FALSE(archive->Close()) << size;
        EXPECT_EQ(old, FileBytes(path_)) << size;
        EXPECT_EQ(std::vector<std::string>{"plan.kstz"}, NamesIn(dir_)) << size;
    }
}

}  // namespace
}  // namespace km
