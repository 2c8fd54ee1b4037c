/*
 * MakeXmlProject fills a project with one iteration of two stories and four tasks plus a backlog
 * iteration, covering every stored field. ExpectSameXmlProject is the check a round trip's result
 * is put to. TempDir, ReadBytes, WriteBytes and Shell handle files outside the serializer.
 * DocumentText and SaveProjectFile are the write side, one giving the text and the other a file.
 */
#pragma once
// Helpers for the project XML tests: a project with every stored field, a
// field-by-field comparison, temporary files and shell checks.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/XmlFile.h"
#include "model/ModelTestTools.h"
#include "model/Project.h"
#include "model/ProjectCompare.h"
#include "model/xml/XMLSerializer.h"
#include "platform/Guid.h"
#include "platform/SafeFile.h"

namespace km::test {

// type 0 XP, 1 SCRUM. Day records hold what the format keeps of them in
// that mode, with the rest as a reader leaves it.
inline std::unique_ptr<Project> MakeXmlProject(int32_t type) {
    auto p = std::make_unique<Project>();
    p->type = type;
    p->units = 2;
    // The name holds UTF-8, markup characters, both quotes, a tab and LF and CRLF line ends, so a
    // write must escape each of them and a read must give them back.
    p->name = "R\xC3\xA9sum\xC3\xA9 <&> \"q\" 'a'\tline\nnext\r\n";
    p->serverDocumentName = "doc";
    // 2^33 + 5 = 8589934597 does not fit 32 bits, so a timestamp cut to 32 bits on the way through
    // would show.
    p->serverTimestamp = (int64_t{1} << 33) + 5;
    p->passwordHash = 123456;
    p->deletedIteration = {NewGuid(), NewGuid()};
    p->user = {"u1", "u2"};
    p->email = {"a@x.org", "b@x.org"};
    p->selectedNode = {"P", "It", "ST-1"};
    p->projectLastActiveIndex = 1;
    p->iterationLastActiveIndex = 2;
    p->storyLastActiveIndex = 3;
    p->taskLastActiveIndex = 4;
    p->workTypes->Add({"Design", 1}, 3);

    IterationPtr it = p->AddIteration("It");
    it->length = 10;
    for (int k = 1; k <= 5; ++k)
        it->workDay.push_back(WorkDate(k));
    // Five work days above, one day off and two untracked days here: Ann's man-day lists below
    // have five and two entries to match.
    it->noWorkDay = {Day(2026, 3, 1)};
    it->notTrackedDay = {Day(2026, 3, 9), Day(2026, 3, 10)};
    it->deletedStory = {NewGuid()};
    // startDate is read back only after the work days and the track date are set, so it holds what
    // GetStartDate computes from them.
    it->SetTrackDate(WorkDate(3));
    it->startDate = it->GetStartDate();
    it->passedDays->openedBugs = {1, 2, 3};
    it->passedDays->openedChanges = {0, 0, 1};
    it->passedDays->closedBugs = {5, 0, 0};
    it->passedDays->closedChanges = {0, 9, 0};
    ResourcePtr ann = it->resources->AddResource("Ann", 1, 42.25f);
    ann->workDayManDays = {1, 0.5f, 1, 1, 0};
    ann->notTrackedManDays = {0.5f, 1};
    ResourcePtr ben = it->resources->AddResource("Ben", 3, 0.0f);
    ben->encryptedRate = "00ff";
    it->syncStatus = SyncModified;

    StoryPtr story = it->AddStory("ST-1");
    story->name = "Story";
    story->description = "desc";
    story->rtf = {1, 0, 2, 255};
    story->priority = 5;
    story->rtfSynchronized = false;
    story->deletedTask = {NewGuid()};
    story->syncStatus = SyncSynchronized;
    for (int32_t workType : {1, 2, 3, 7}) {
        TaskPtr task = story->AddTask();
        task->name = "task " + std::to_string(workType);
        task->description = "about " + std::to_string(workType);
        task->workType = workType;
        // Odd work types (1, 3, 7) are marked as changes and 2 is not; the first task's second
        // assignee is left empty.
        task->change = workType % 2 == 1;
        task->changeDate = WorkDate(2);
        task->startDay = workType;
        task->estimation = 6.5f;
        task->assignedTo = {"Ann", workType == 1 ? "" : "Ben"};
        // In XP mode the day records fill the first value and in SCRUM mode the second.
        if (type == 0)
            task->days = {{1, 0, 6.5f}, {2.5f, 0, 6.5f}, {0.1f, 0, 6.5f}};
        else
            task->days = {{0, 1, 5.5f}, {0, 1.5f, 4}, {0, 4, 0.001f}};
        // Work types 1, 2, 3 and 7 give sync states 1, 2, 0 and 1.
        task->syncStatus = static_cast<SyncStatus>(workType % 3);
    }
    it->AddStory("ST-2")->priority = 0;
    p->AddIteration("PRODUCT BACKLOG");
    for (auto& iteration : p->iterations)
        iteration->isNew = false;
    return p;
}

inline void ExpectSameXmlProject(const Project& a, const Project& b) {
    // The xml option selects the comparison made for a project that went through the XML format.
    ExpectSameProject(a, b, {.xml = true});
}

// A folder of its own for each test, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "km-xml-XXXXXX").string();
        // mkdtemp creates the folder and writes its name over the trailing XXXXXX in pattern's own
        // buffer.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream truncates the file and is closed at the end of this statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline int Shell(const std::string& command) {
    // This is the status std::system returns, not a decoded exit code.
    return std::system(command.c_str());
}

// The written text on one line, for looking at what a write did.
inline std::string DocumentText(const XMLSerializer& serializer) {
    std::string text;
    EXPECT_TRUE(serializer.Text(false, text));
    return text;
}

// Saves the serializer's project as a file (the document's save does the
// same through its lock).
inline bool SaveProjectFile(const XMLSerializer& serializer, const std::string& path, bool compress) {
    std::string bytes;
    // The file is not touched when Dump fails.
    return serializer.Dump(compress, bytes) && WriteFileSafely(path, bytes);
}

}  // namespace km::test
