/*
 * Compares a project with its copy field by field, going down from project to iterations,
 * resources, stories and tasks. It uses gtest expectations so that one run reports every differing
 * field. KeptByFormat says what a file format loses. Some expected values are then derived from
 * the original, such as work types folded to 1 or 2 or a project work type turned into Coding.
 * Owners, isNew, rates and e-mail are compared only for xml.
 */
#pragma once
// The field-by-field comparison of a project with its copy after a trip
// through a file format, told what the format keeps.

#include <gtest/gtest.h>

#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Resource.h"
#include "model/WorkTypeList.h"

namespace km::test {

struct KeptByFormat {
    // The binary file form keeps only whether a task is testing work (2,
    // else 1) and none of the project's own work types (a resource of one
    // becomes Coding).
    bool testingWorkTypeOnly = false;
    // The XML form also keeps the e-mail addresses and the resources'
    // rates, writes the iteration's computed start date, and its reader
    // marks every object read as not new.
    bool xml = false;
};

// owner is the copied story, so each copied task must point at its new story rather than at the
// original.
inline void ExpectSameTask(const Task& u, const Task& v, const Story& owner, const KeptByFormat& kept) {
    EXPECT_EQ(u.id, v.id);
    EXPECT_EQ(u.no, v.no);
    EXPECT_EQ(u.name, v.name);
    EXPECT_EQ(u.description, v.description);
    EXPECT_EQ(u.change, v.change);
    // With testingWorkTypeOnly, any work type other than 2 is expected back as 1; for example, 3
    // becomes 1 while 2 stays 2.
    EXPECT_EQ(kept.testingWorkTypeOnly && u.workType != 2 ? 1 : u.workType, v.workType);
    EXPECT_EQ(u.changeDate, v.changeDate);
    EXPECT_EQ(u.startDay, v.startDay);
    EXPECT_EQ(u.estimation, v.estimation);
    EXPECT_EQ(u.days, v.days);
    EXPECT_EQ(u.assignedTo, v.assignedTo);
    EXPECT_EQ(u.syncStatus, v.syncStatus);
    // isNew must be false for every format, whereas stories and iterations check it only for xml.
    EXPECT_FALSE(v.isNew);
    EXPECT_EQ(&owner, v.owner);
}

inline void ExpectSameStory(const Story& m, const Story& n, const Iteration& owner,
                            const KeptByFormat& kept) {
    EXPECT_EQ(m.id, n.id);
    EXPECT_EQ(m.no, n.no);
    EXPECT_EQ(m.shortName, n.shortName);
    EXPECT_EQ(m.name, n.name);
    EXPECT_EQ(m.description, n.description);
    EXPECT_EQ(m.priority, n.priority);
    EXPECT_EQ(m.rtf, n.rtf);
    EXPECT_EQ(m.rtfSynchronized, n.rtfSynchronized);
    EXPECT_EQ(m.deletedTask, n.deletedTask);
    EXPECT_EQ(m.syncStatus, n.syncStatus);
    if (kept.xml) {
        EXPECT_FALSE(n.isNew);
        EXPECT_EQ(&owner, n.owner);
    }
    // ASSERT returns on a count mismatch, so the loop never indexes past the shorter list.
    ASSERT_EQ(m.tasks.size(), n.tasks.size());
    for (size_t t = 0; t < m.tasks.size(); ++t)
        ExpectSameTask(*m.tasks[t], *n.tasks[t], n, kept);
}

// The binary file form writes a resource of one of the project's own work
// types as Coding.
inline int32_t StoredResourceType(const Iteration& x, const Resource& m, const KeptByFormat& kept) {
    // A type is replaced only when it is not predefined, the iteration has an owner, and the
    // project's own types include it. Any other type is expected unchanged.
    const bool dropped = kept.testingWorkTypeOnly && !WorkTypeList::IsPredefinedId(m.type) && x.owner &&
                         x.owner->workTypes->types.count(m.type);
    return dropped ? WorkTypeList::kCodingId : m.type;
}

inline void ExpectSameIteration(const Iteration& x, const Iteration& y, const KeptByFormat& kept) {
    EXPECT_EQ(x.id, y.id);
    EXPECT_EQ(x.no, y.no);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.length, y.length);
    // Under xml the copy must hold the start date that the original computes, not its stored
    // field.
    EXPECT_EQ(kept.xml ? x.GetStartDate() : x.startDate, y.startDate);
    EXPECT_EQ(x.trackDate, y.trackDate);
    EXPECT_EQ(x.syncStatus, y.syncStatus);
    EXPECT_EQ(x.workDay, y.workDay);
    EXPECT_EQ(x.noWorkDay, y.noWorkDay);
    EXPECT_EQ(x.notTrackedDay, y.notTrackedDay);
    EXPECT_EQ(x.deletedStory, y.deletedStory);
    if (kept.xml) {
        EXPECT_FALSE(y.isNew);
    }
    EXPECT_EQ(x.passedDays->openedBugs, y.passedDays->openedBugs);
    EXPECT_EQ(x.passedDays->openedChanges, y.passedDays->openedChanges);
    EXPECT_EQ(x.passedDays->closedBugs, y.passedDays->closedBugs);
    EXPECT_EQ(x.passedDays->closedChanges, y.passedDays->closedChanges);
    ASSERT_EQ(x.resources->resources.size(), y.resources->resources.size());
    for (size_t r = 0; r < x.resources->resources.size(); ++r) {
        const Resource& m = *x.resources->resources[r];
        const Resource& n = *y.resources->resources[r];
        EXPECT_EQ(m.name, n.name);
        EXPECT_EQ(StoredResourceType(x, m, kept), n.type);
        EXPECT_EQ(m.workDayManDays, n.workDayManDays);
        EXPECT_EQ(m.notTrackedManDays, n.notTrackedManDays);
        if (kept.xml) {
            // Under xml, a resource with an enciphered rate must read rate 0 and carry the value
            // only in its cipher text, while a plain rate must come back as it was.
            EXPECT_EQ(m.encryptedRate.empty() ? m.rate : 0.0f, n.rate);
            EXPECT_EQ(m.encryptedRate, n.encryptedRate);
            // Resources must hang under the copy's resource list.
            EXPECT_EQ(y.resources.get(), n.owner);
        }
    }
    ASSERT_EQ(x.stories.size(), y.stories.size());
    for (size_t s = 0; s < x.stories.size(); ++s)
        ExpectSameStory(*x.stories[s], *y.stories[s], y, kept);
}

inline void ExpectSameProject(const Project& a, const Project& b, const KeptByFormat& kept) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.units, b.units);
    // The hash is compared; the password text is not.
    EXPECT_EQ(a.passwordHash, b.passwordHash);
    EXPECT_EQ(a.serverTimestamp, b.serverTimestamp);
    EXPECT_EQ(a.serverDocumentName, b.serverDocumentName);
    EXPECT_EQ(a.deletedIteration, b.deletedIteration);
    EXPECT_EQ(a.user, b.user);
    if (kept.xml) {
        EXPECT_EQ(a.email, b.email);
    }
    EXPECT_EQ(a.selectedNode, b.selectedNode);
    EXPECT_EQ(a.projectLastActiveIndex, b.projectLastActiveIndex);
    EXPECT_EQ(a.iterationLastActiveIndex, b.iterationLastActiveIndex);
    EXPECT_EQ(a.storyLastActiveIndex, b.storyLastActiveIndex);
    EXPECT_EQ(a.taskLastActiveIndex, b.taskLastActiveIndex);
    // With testingWorkTypeOnly, the copy must hold the types of a default WorkTypeList, since the
    // project's own types are dropped.
    EXPECT_EQ(kept.testingWorkTypeOnly ? WorkTypeList().types : a.workTypes->types, b.workTypes->types);
    ASSERT_EQ(a.iterations.size(), b.iterations.size());
    for (size_t i = 0; i < a.iterations.size(); ++i)
        ExpectSameIteration(*a.iterations[i], *b.iterations[i], kept);
}

}  // namespace km::test
