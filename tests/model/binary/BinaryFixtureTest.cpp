// Project files of every known version, written by an independent script
// (tests/fixtures/binary/make_fixtures.py), read with every field checked.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/TextEncoding.h"
#include "model/ModelTestTools.h"
#include "model/binary/BinarySnapshot.h"
#include "model/binary/BinaryTestTools.h"

namespace km {
namespace {

using test::G;

// Builds a UTC time at a whole hour. The sample's day lists use noon, while start, track and
// change dates use 2 am.
Date At(int y, int m, int d, int hour) {
    return MakeUtcTime(y, m, d, hour, 0, 0);
}

// The bytes of a minimal RTF document, expected in a story's rtf from version 800 on.
const std::vector<uint8_t> kRtf = {'{', '\\', 'r', 't', 'f', '1', ' ', 'x', '}'};

// Pairs a fixture file with the header version it must be read as.
struct VersionCase {
    const char* file;
    int version;
};

class BinaryFixture : public ::testing::TestWithParam<VersionCase> {};

// What a reader must find in the sample at a version; the snapshot sample
// is version 1400 with snapshot-only differences.
void ExpectSample(const Project& p, int v, bool snapshot) {
    // Tags every failure below with the version, and with the snapshot mode if set, so one
    // parameterised run shows which file broke.
    SCOPED_TRACE(::testing::Message() << "version " << v << (snapshot ? " snapshot" : ""));
    EXPECT_FALSE(p.isNew);
    // The password hash is stored from 400 on; older files read as having no password.
    EXPECT_EQ(v >= 400 ? 0x1234ABCD : Project::kNoPassword, p.passwordHash);
    EXPECT_EQ(v >= 1400 ? 1 : 0, p.type);
    EXPECT_EQ(v >= 1400 ? 5 : 0, p.units);
    EXPECT_EQ("Caf\xC3\xA9 \xE2\x82\xAC plan", p.name);
    EXPECT_EQ((std::vector<std::string>{"Caf\xC3\xA9 \xE2\x82\xAC plan", "Sprint 1"}), p.selectedNode);
    // From 900 on, GUIDs, the server fields and the user list are in the file. Before that, the
    // reader gives a non-nil id and leaves the rest empty or zero.
    if (v >= 900) {
        EXPECT_EQ(G("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"), p.id);
        EXPECT_EQ(1234567890123, p.serverTimestamp);
        EXPECT_EQ("Team board", p.serverDocumentName);
        EXPECT_EQ(std::vector<Guid>{G("{00112233-4455-6677-8899-AABBCCDDEEFF}")}, p.deletedIteration);
        EXPECT_EQ((std::vector<std::string>{"alice", "bob"}), p.user);
    } else {
        EXPECT_FALSE(p.id.IsNil());
        EXPECT_EQ(0, p.serverTimestamp);
        EXPECT_TRUE(p.user.empty());
    }
    // The last-active indices are stored from 1100 on as 1, 2, 3 and 4. At 1100 the scaled values
    // are 1, 2, 3, 4; at 1000 every index reads as 0.
    int32_t active = v >= 1100 ? 1 : 0;
    EXPECT_EQ(active, p.taskLastActiveIndex);
    EXPECT_EQ(active * 2, p.storyLastActiveIndex);
    EXPECT_EQ(active * 3, p.iterationLastActiveIndex);
    EXPECT_EQ(active * 4, p.projectLastActiveIndex);
    // Files keep only the three predefined types. The snapshot sample also holds the user-defined
    // Review at id 3.
    std::map<int32_t, WorkType> types = {{0, {"Management", 0}}, {1, {"Coding", 1}}, {2, {"Testing", 1}}};
    if (snapshot)
        types[3] = {"Review", 1};
    EXPECT_EQ(types, p.workTypes->types);

    ASSERT_EQ(2u, p.iterations.size());
    const Iteration& it = *p.iterations[0];
    // The reader sets each child's owner back-pointer to its parent.
    EXPECT_EQ(&p, it.owner);
    EXPECT_FALSE(it.isNew);
    EXPECT_EQ("Sprint 1", it.name);
    EXPECT_EQ(
        (std::vector<Date>{At(2012, 3, 5, 12), At(2012, 3, 6, 12), At(2012, 3, 7, 12), At(2012, 3, 8, 12)}),
        it.workDay);
    EXPECT_EQ(std::vector<Date>{At(2012, 3, 10, 12)}, it.noWorkDay);
    EXPECT_EQ(std::vector<Date>{At(2012, 3, 9, 12)}, it.notTrackedDay);
    EXPECT_EQ(14, it.length);
    EXPECT_EQ(At(2012, 3, 5, 2), it.startDate);
    EXPECT_EQ(At(2012, 3, 7, 2), it.trackDate);
    EXPECT_EQ((std::vector<int32_t>{1, 0, 2}), it.passedDays->openedBugs);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 1}), it.passedDays->openedChanges);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 3}), it.passedDays->closedBugs);
    EXPECT_EQ((std::vector<int32_t>{1, 1, 1}), it.passedDays->closedChanges);
    EXPECT_EQ(&it, it.passedDays->owner);
    EXPECT_EQ(&it, it.resources->owner);
    EXPECT_EQ(0, it.no);
    EXPECT_EQ(1, p.iterations[1]->no);  // numbered in file order before 11.00
    if (v >= 900) {
        EXPECT_EQ(G("{11111111-2222-3333-4444-555555555555}"), it.id);
        EXPECT_EQ(std::vector<Guid>{G("{A0A1A2A3-B0B1-C0C1-D0D1-D2D3D4D5D6D7}")}, it.deletedStory);
    }
    // Objects from files older than 900 come back as new; later ones come back as modified.
    EXPECT_EQ(v >= 900 ? SyncModified : SyncNew, it.syncStatus);

    ASSERT_EQ(2u, it.resources->resources.size());
    const Resource& alice = *it.resources->resources[0];
    const Resource& bob = *it.resources->resources[1];
    EXPECT_EQ(it.resources.get(), alice.owner);
    EXPECT_EQ("alice", alice.name);
    // Resource types are stored from 500 on and read as 0 before that.
    EXPECT_EQ(v >= 500 ? 1 : 0, alice.type);
    EXPECT_EQ(40.5f, alice.rate);
    EXPECT_EQ("", alice.encryptedRate);
    EXPECT_EQ((std::vector<float>{1.0f, 1.0f, 0.5f, 1.0f}), alice.workDayManDays);
    EXPECT_EQ(std::vector<float>{0.25f}, alice.notTrackedManDays);
    EXPECT_EQ(
        "b\xC3\xB6"
        "b",
        bob.name);
    EXPECT_EQ(v >= 500 ? 2 : 0, bob.type);
    // A protected project's file holds only the encrypted rate.
    bool encrypted = v >= 1000 && !snapshot;
    // At 1000 and later a file read gives bob a rate of 0, because only the cipher was written.
    // The snapshot sample holds the plain 35.
    EXPECT_EQ(encrypted ? 0.0f : 35.0f, bob.rate);
    // The expected cipher is 64 hex characters: "00ff10ab" eight times.
    std::string cipher;
    for (int k = 0; k < 8; ++k)
        cipher += "00ff10ab";
    EXPECT_EQ(encrypted ? cipher : "", bob.encryptedRate);
    EXPECT_EQ((std::vector<float>{1.0f, 0.0f, 1.0f, 1.0f}), bob.workDayManDays);

    ASSERT_EQ(2u, it.stories.size());
    const Story& s1 = *it.stories[0];
    EXPECT_EQ(&it, s1.owner);
    EXPECT_FALSE(s1.isNew);
    EXPECT_EQ("S-1", s1.shortName);
    EXPECT_EQ("Log in", s1.name);
    EXPECT_EQ(v >= 600 ? "Users log in \xC3\xBC"
                         "ber SSO"
                       : "",
              s1.description);
    EXPECT_EQ(v >= 800 ? kRtf : std::vector<uint8_t>{}, s1.rtf);
    EXPECT_EQ(0, s1.no);
    EXPECT_EQ(1, it.stories[1]->no);
    // Story priorities are stored from 1200 on; earlier files give 1 to every story.
    EXPECT_EQ(v >= 1200 ? 3 : 1, s1.priority);
    if (v >= 900) {
        EXPECT_EQ(G("{22222222-3333-4444-5555-666666666666}"), s1.id);
        EXPECT_EQ(SyncNew, s1.syncStatus);
        EXPECT_FALSE(s1.rtfSynchronized);
        EXPECT_EQ(std::vector<Guid>{G("{77777777-8888-9999-AAAA-BBBBBBBBBBBB}")}, it.stories[1]->deletedTask);
    }

    ASSERT_EQ(3u, s1.tasks.size());
    const Task& t1 = *s1.tasks[0];
    const Task& t2 = *s1.tasks[1];
    const Task& t3 = *s1.tasks[2];
    for (const auto& task : s1.tasks) {
        EXPECT_EQ(&s1, task->owner);
        EXPECT_FALSE(task->isNew);
        ASSERT_EQ(2u, task->assignedTo.size());
    }
    // Task numbers come back with the gap at 3, as the sample holds them.
    EXPECT_EQ(1, t1.no);
    EXPECT_EQ(2, t2.no);
    EXPECT_EQ(4, t3.no);
    EXPECT_FALSE(t1.change);
    EXPECT_TRUE(t2.change);
    EXPECT_EQ(1, t1.workType);
    EXPECT_EQ(2, t2.workType);
    EXPECT_EQ(snapshot ? 3 : 1, t3.workType);  // files keep only testing or not
    EXPECT_EQ(At(2012, 3, 1, 2), t1.changeDate);
    EXPECT_EQ(At(2012, 3, 6, 2), t2.changeDate);
    EXPECT_EQ(0, t1.startDay);
    EXPECT_EQ(1, t2.startDay);
    EXPECT_EQ("Write form", t1.name);
    EXPECT_EQ(8.0f, t1.estimation);
    EXPECT_EQ(4.5f, t2.estimation);
    // From 1400 on, day records keep their second and third values, tasks keep their assignments
    // and descriptions. Before that, only the first value of each record survives, and assignments
    // read as two empty names.
    if (v >= 1400) {
        EXPECT_EQ((std::vector<TaskDayRecord>{{0, 0.5f, 0.5f}, {1, 0.5f, 0}, {1, 0, 0}}), t3.days);
        EXPECT_EQ((std::vector<std::string>{"alice", ""}), t1.assignedTo);
        EXPECT_EQ((std::vector<std::string>{"b\xC3\xB6"
                                            "b",
                                            "alice"}),
                  t2.assignedTo);
        EXPECT_EQ("The form", t1.description);
    } else {
        EXPECT_EQ((std::vector<TaskDayRecord>{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}), t3.days);
        EXPECT_EQ((std::vector<std::string>{"", ""}), t1.assignedTo);
        EXPECT_EQ("", t1.description);
    }
    // The first value of each of t1's day records reads alike at every version.
    EXPECT_EQ((std::vector<TaskDayRecord>{{2, 0, 0}, {5, 0, 0}, {8, 0, 0}}), t1.days);
    if (v >= 900) {
        EXPECT_EQ(G("{33333333-4444-5555-6666-777777777777}"), t1.id);
        EXPECT_EQ(SyncNew, t3.syncStatus);
    }

    const Iteration& backlog = *p.iterations[1];
    EXPECT_EQ("PRODUCT BACKLOG", backlog.name);
    EXPECT_TRUE(backlog.workDay.empty());
    // The backlog has no calendar, and its length reads as -1.
    EXPECT_EQ(-1, backlog.length);
    ASSERT_EQ(1u, backlog.stories.size());
    EXPECT_EQ("B-1", backlog.stories[0]->shortName);
    EXPECT_EQ(v >= 1200 ? 2 : 1, backlog.stories[0]->priority);
}

// Reads one fixture per version and checks every field of the sample through ExpectSample.
TEST_P(BinaryFixture, EveryFieldOfTheSampleReads) {
    const VersionCase& c = GetParam();
    std::vector<uint8_t> bytes = test::ReadFixture(c.file);
    // A file must hold more than the 36-byte header.
    ASSERT_GT(bytes.size(), 36u) << c.file;
    Project project;
    int errorCode = -1;
    ASSERT_TRUE(test::ReadFile(project, bytes, errorCode));
    EXPECT_EQ(0, errorCode);
    // The project keeps the header's 35 text bytes, without the zero byte, as wide text.
    EXPECT_EQ(Utf8ToWide(std::string(reinterpret_cast<const char*>(bytes.data()), 35)), project.binaryHeader);
    ExpectSample(project, c.version, false);
}

// Each case is named by its version, so a failure names, for example, case 1400.
INSTANTIATE_TEST_SUITE_P(AllVersions, BinaryFixture,
                         ::testing::Values(VersionCase{"v0300.qvl", 300}, VersionCase{"v0400.qvl", 400},
                                           VersionCase{"v0500.qvl", 500}, VersionCase{"v0600.qvl", 600},
                                           VersionCase{"v0700.qvl", 700}, VersionCase{"v0800.qvl", 800},
                                           VersionCase{"v0900.qvl", 900}, VersionCase{"v1000.qvl", 1000},
                                           VersionCase{"v1100.qvl", 1100}, VersionCase{"v1200.qvl", 1200},
                                           VersionCase{"v1400.qvl", 1400}),
                         [](const auto& info) { return std::to_string(info.param.version); });

// Files before 900 store no GUIDs. The reader makes one per object: 1 project, 2 iterations, 3
// stories and 3 tasks give 9 distinct ids, none of them nil.
TEST(BinaryFixtureTest, FilesBeforeVersion900GetFreshDistinctGuids) {
    Project project;
    int errorCode = 0;
    ASSERT_TRUE(test::ReadFile(project, test::ReadFixture("v0300.qvl"), errorCode));
    std::set<Guid> seen = {project.id};
    for (const auto& iteration : project.iterations) {
        seen.insert(iteration->id);
        for (const auto& story : iteration->stories) {
            seen.insert(story->id);
            for (const auto& task : story->tasks)
                seen.insert(task->id);
        }
    }
    EXPECT_EQ(1u + 2 + 3 + 3, seen.size());
    EXPECT_FALSE(seen.count(Guid{}));
}

// A current-version file read and written again must give identical bytes.
TEST(BinaryFixtureTest, Version1400FileWritesBackByteForByte) {
    std::vector<uint8_t> bytes = test::ReadFixture("v1400.qvl");
    Project project;
    int errorCode = 0;
    ASSERT_TRUE(test::ReadFile(project, bytes, errorCode));
    EXPECT_EQ(bytes, test::WriteFile(project));
}

// Whatever version was read, the writer emits the current 35-character header plus its zero byte,
// 36 bytes in all.
TEST(BinaryFixtureTest, OlderFilesAreWrittenAsVersion1400) {
    Project project;
    int errorCode = 0;
    ASSERT_TRUE(test::ReadFile(project, test::ReadFixture("v0900.qvl"), errorCode));
    std::vector<uint8_t> out = test::WriteFile(project);
    ASSERT_GE(out.size(), 36u);
    EXPECT_EQ(0, std::memcmp(out.data(), "         Kestrelmonde version 14.00", 36));
    Project again;
    ASSERT_TRUE(test::ReadFile(again, out, errorCode));
    // Day records survive the step from an older version to the current one.
    EXPECT_EQ(project.iterations[0]->stories[0]->tasks[0]->days,
              again.iterations[0]->stories[0]->tasks[0]->days);
}

// The snapshot form must read into the same sample and write back to identical bytes.
TEST(BinaryFixtureTest, SnapshotSampleReadsAndWritesBackByteForByte) {
    std::vector<uint8_t> bytes = test::ReadFixture("snapshot_project.bin");
    Project project;
    ASSERT_TRUE(LoadSnapshotImage(project, bytes));
    ExpectSample(project, 1400, true);
    std::vector<uint8_t> image;
    ASSERT_TRUE(SaveSnapshotImage(project, image));
    EXPECT_EQ(bytes, image);
}

}  // namespace
}  // namespace km
