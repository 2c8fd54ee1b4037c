/*
 * Builds one fixed two-iteration project and copies it into base, other and local, so all three
 * start identical with the same GUIDs. Versions::Merge then runs Project::MergeProjects on a fresh
 * result, passing other, local, base in that order. The It, St, Tk and Res helpers index with
 * at(), so a bad index throws rather than reading past the end. Image saves a project to a byte
 * vector so whole projects can be compared.
 */
#pragma once
// Three versions of one small project for merge tests: base, other and
// local start as exact copies (same GUIDs), tests then edit them.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/ModelTestTools.h"
#include "model/Project.h"
#include "model/binary/BinarySnapshot.h"

namespace km::test {

// A GUID that sorts by `first` (its first stored byte).
inline Guid OrderedGuid(uint8_t first) {
    Guid g;
    g.Data1 = first;
    g.Data4[7] = 0xA5;
    return g;
}

// Two iterations of 5 work days, 3 passed; each with stories S1, S2 of two
// tasks and one resource.
inline std::unique_ptr<Project> MakeMergeBase(int32_t type) {
    // Every iteration has five work days, and each resource has five man-day entries to match.
    auto p = std::make_unique<Project>();
    p->type = type;
    p->units = 1;
    p->name = "Base";
    p->user = {"ann", "ben"};
    p->email = {"ann@x.org", "ben@x.org"};
    p->isNew = false;
    for (int i = 0; i < 2; ++i) {
        IterationPtr it = p->AddIteration("It" + std::to_string(i));
        for (int k = 1; k <= 5; ++k)
            it->workDay.push_back(WorkDate(k));
        it->notTrackedDay = {Day(2026, 3, 20)};
        it->SetTrackDate(WorkDate(3));
        it->passedDays->openedBugs = {1, 2, 3};
        it->passedDays->closedBugs = {0, 1, 1};
        ResourcePtr r = it->resources->AddResource("Res", 1, 40.0f);
        r->workDayManDays.assign(5, 1.0f);
        r->notTrackedManDays = {0.5f};
        for (int s = 1; s <= 2; ++s) {
            StoryPtr story = it->AddStory("S" + std::to_string(s));
            story->name = "Story " + std::to_string(s);
            story->rtf = {'{', 'r', '}'};
            for (int t = 0; t < 2; ++t) {
                TaskPtr task = story->AddTask();
                task->name = "Task " + std::to_string(t);
                task->estimation = 10.0f;
                task->assignedTo = {"ann", ""};
                // Task days depend on type: with d = 0, type 0 gives {1, 0, 0}, and any other type
                // gives {0, 1, 9}.
                for (size_t d = 0; d < task->days.size(); ++d)
                    task->days[d] = type == 0 ? TaskDayRecord{float(d + 1), 0.0f, 0.0f}
                                              : TaskDayRecord{0.0f, 1.0f, 10.0f - float(d + 1)};
            }
        }
    }
    // Marks every object synchronized, so status changes made by a test or by the merge stand out.
    p->MarkAllSynchronized();
    return p;
}

struct Versions {
    std::unique_ptr<Project> base = std::make_unique<Project>();
    std::unique_ptr<Project> other = std::make_unique<Project>();
    std::unique_ptr<Project> local = std::make_unique<Project>();
    std::unique_ptr<Project> result = std::make_unique<Project>();

    // type is passed to MakeMergeBase; the default of 0 gives the first task-day layout.
    explicit Versions(int32_t type = 0) {
        auto source = MakeMergeBase(type);
        for (Project* p : {base.get(), other.get(), local.get()}) {
            p->CopyFrom(*source);
            p->MarkAllSynchronized();
        }
    }

    // Replaces result each call, so a second Merge starts from a newly Reset project. Returns
    // MergeProjects' success flag.
    bool Merge() {
        result = std::make_unique<Project>();
        result->Reset();
        return result->MergeProjects(*other, *local, *base);
    }
};

inline Iteration& It(Project& p, size_t i) {
    return *p.iterations.at(i);
}
inline Story& St(Project& p, size_t i = 0, size_t s = 0) {
    return *p.iterations.at(i)->stories.at(s);
}
inline Task& Tk(Project& p, size_t i = 0, size_t s = 0, size_t t = 0) {
    return *St(p, i, s).tasks.at(t);
}
inline Resource& Res(Project& p, size_t i = 0) {
    // Always the first resource of iteration i.
    return *p.iterations.at(i)->resources->resources.at(0);
}

// A failed save is recorded as a test failure, but the bytes gathered so far are still returned.
inline std::vector<uint8_t> Image(Project& p) {
    std::vector<uint8_t> image;
    EXPECT_TRUE(SaveSnapshotImage(p, image, {true}));
    return image;
}

}  // namespace km::test
