// The binary project format: headers, the exact layout, round trips in file
// and snapshot mode, changed-only writing and malformed input.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/TextEncoding.h"
#include "model/ModelTestTools.h"
#include "model/ProjectCompare.h"
#include "model/binary/BinaryFields.h"
#include "model/binary/BinaryProjectFormat.h"
#include "model/binary/BinarySnapshot.h"
#include "model/binary/BinaryTestTools.h"
#include "platform/BinaryArchive.h"
#include "support/ThreadFaults.h"

namespace km {
namespace {

using test::Bytes;
using test::ExpectSameProject;
using test::G;

// The eleven header texts, each exactly 35 characters, in the same order as kVersions.
const char* const kHeaders[11] = {
    "Bravolt Cadencer file version 03.00", "Bravolt Cadencer file version 04.00",
    "Bravolt Cadencer file version 05.00", "Bravolt Cadencer file version 06.00",
    "Bravolt Steward(Q-Vel)version 07.00", "Bravolt Steward(Q-Vel)version 08.00",
    "Bravolt Steward(Q-Vel)version 09.00", "Bravolt Steward(Q-Vel)version 10.00",
    "Bravolt Steward(Q-Vel)version 11.00", "Bravolt Steward(Q-Vel)version 12.00",
    "         Kestrelmonde version 14.00"};
const int kVersions[11] = {300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1400};

// Pads the text to 36 bytes with zeros, so a 35-character header gets its terminating zero byte.
std::vector<uint8_t> HeaderBytes(const std::string& text35) {
    std::vector<uint8_t> bytes(text35.begin(), text35.end());
    bytes.resize(36, 0);
    return bytes;
}

TEST(BinaryHeaders, ElevenKnownHeadersAndTheirVersions) {
    ASSERT_EQ(11u, KnownBinaryHeaders().size());
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(kHeaders[k]);
        ASSERT_EQ(35u, std::strlen(kHeaders[k]));
        EXPECT_STREQ(kHeaders[k], KnownBinaryHeaders()[k].text);
        EXPECT_EQ(kVersions[k], KnownBinaryHeaders()[k].version);
        std::vector<uint8_t> bytes = HeaderBytes(kHeaders[k]);
        EXPECT_TRUE(Project::IsKnownFileHeader(bytes.data()));
        EXPECT_EQ(kVersions[k], Project::GetHeaderVersion(kHeaders[k]));
        // A header whose last byte is not zero is unknown, even if its text matches.
        bytes[35] = ' ';  // the zero byte belongs to the header
        EXPECT_FALSE(Project::IsKnownFileHeader(bytes.data()));
    }
}

TEST(BinaryHeaders, ReadErrorsOfHeaders) {
    // Each failure says why beside its code: where the data broke off, or
    // what is wrong with the header.
    struct Case {
        // The input handed to ReadBinaryProject.
        std::vector<uint8_t> bytes;
        // Code 0 is the generic error for data that breaks off, 997 an unknown header and 998 a
        // version newer than the reader.
        int errorCode;
        // A fragment that the error text must contain.
        std::string why;
    };
    std::string current = kHeaders[10];
    // Keeps the first 30 characters of the current header and puts another version in place of its
    // last five.
    auto with = [&](const char* version) { return current.substr(0, 30) + version; };
    // A header one byte short, 35 bytes, so the read breaks off inside the header.
    std::vector<uint8_t> cut = HeaderBytes(current);
    cut.pop_back();
    const Case cases[] = {
        {{}, 0, "the records break off or do not fit at byte 0 of 0"},
        {cut, 0, "at byte " + std::to_string(cut.size()) + " of " + std::to_string(cut.size())},
        {HeaderBytes(current), 0, "break off"},                       // a header and nothing after it
        {HeaderBytes(with("13.00")), 997, "header"},                  // there never was a 13.00
        {HeaderBytes(with("15.00")), 998, "newer"},                   // newer than this program
        {HeaderBytes(std::string(30, 'x') + "99.99"), 998, "newer"},  // the version is checked first
        {HeaderBytes(std::string(30, 'x') + "01.00"), 997, "header"},
        {HeaderBytes(with("1x.y0")), 997, "header"},
    };
    // Each case gets a fresh project with a name set, to show that a failed read still resets it.
    for (const Case& c : cases) {
        Project project;
        project.name = "kept?";
        const ReadResult read = ReadBinaryProject(project, c.bytes);
        EXPECT_FALSE(read) << c.bytes.size();
        EXPECT_EQ(c.errorCode, read.code) << c.bytes.size();
        EXPECT_NE(read.text.find(c.why), std::string::npos) << c.bytes.size() << ": " << read.text;
        EXPECT_EQ("", project.name);  // reading starts from a reset project
    }
}

// Pins the exact bytes of a file-mode project with nothing in it, field by field after the header.
TEST(BinaryLayout, EmptyProjectInFileModeByteForByte) {
    Project project;
    project.id = G("{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    project.type = 0;
    project.units = 3;
    project.name = "Empty";
    project.taskLastActiveIndex = 1;
    project.storyLastActiveIndex = 2;
    project.iterationLastActiveIndex = 3;
    project.projectLastActiveIndex = 4;
    Bytes want;
    want.Header("         Kestrelmonde version 14.00")
        .I32(INT32_MIN)                              // no password
        .I32(0)                                      // XP
        .I32(3)                                      // units
        .GuidLe("ff19966f868b11d0b42d00c04fc964ff")  // Python's uuid bytes_le
        .I64(0)                                      // server timestamp
        .Text("")                                    // server document name
        .I32(0)                                      // deleted iterations
        .I32(0)                                      // users
        .Text("Empty")
        .I32(0)  // iterations
        .I32(0)  // selected node
        .I32(1)
        .I32(2)
        .I32(3)
        .I32(4);  // last-active indices; no work types
    // With no work types beyond the predefined ones, nothing follows the four indices.
    EXPECT_EQ(want.bytes, test::WriteFile(project));
}

// A GUID's first three fields are written little-endian and its last eight bytes as they are; for
// example, 00112233 becomes 33 22 11 00.
TEST(BinaryLayout, GuidBytesAreWindowsMemoryOrder) {
    Guid guid = G("{00112233-4455-6677-8899-AABBCCDDEEFF}");
    std::vector<uint8_t> out;
    BinaryArchive ar(out);
    ASSERT_TRUE(SerializeGuid(ar, guid));
    ar.Close();
    // uuid.UUID("00112233-4455-6677-8899-aabbccddeeff").bytes_le
    EXPECT_EQ(Bytes().GuidLe("33221100554477668899aabbccddeeff").bytes, out);
}

// ---- Round trips ----

// A project with every field of every record filled.
std::unique_ptr<Project> MakeFullProject(int32_t type, const std::u16string& password) {
    // Fills every stored field with distinct values, so a round trip that drops or mixes fields
    // shows up.
    auto p = std::make_unique<Project>();
    p->type = type;
    p->units = 2;
    p->name = "R\xC3\xA9sum\xC3\xA9";
    p->serverDocumentName = "doc";
    p->serverTimestamp = 77;
    p->deletedIteration = {NewGuid(), NewGuid()};
    p->user = {"u1", "u2", "u3"};
    p->selectedNode = {"R\xC3\xA9sum\xC3\xA9", "It"};
    p->taskLastActiveIndex = 4;
    p->projectLastActiveIndex = 2;
    // Adds user-defined types 3 and 7 beside the predefined 0 to 2.
    p->workTypes->Add({"Design", 1}, 3);
    p->workTypes->Add({"Ops", 0}, 7);
    // Only a non-empty password sets a hash; otherwise the project keeps the unprotected default.
    if (!password.empty())
        p->passwordHash = Project::PasswordHash(password);

    IterationPtr it = p->AddIteration("It");
    it->length = 10;
    it->startDate = test::Day(2026, 3, 2);
    for (int k = 1; k <= 5; ++k)
        it->workDay.push_back(test::WorkDate(k));
    it->noWorkDay = {test::Day(2026, 3, 7)};
    it->notTrackedDay = {test::Day(2026, 3, 9), test::Day(2026, 3, 10)};
    it->deletedStory = {NewGuid()};
    // The track date at the third work day makes three passed days, matching the three entries of
    // each passedDays list.
    it->SetTrackDate(test::WorkDate(3));
    it->passedDays->openedBugs = {1, 2, 3};
    it->passedDays->openedChanges = {0, 0, 1};
    it->passedDays->closedBugs = {5, 0, 0};
    it->passedDays->closedChanges = {0, 9, 0};
    ResourcePtr r1 = it->resources->AddResource("Ann", 1, 42.25f);
    r1->workDayManDays = {1, 0.5f, 1, 1, 0};
    r1->notTrackedManDays = {0.5f, 1};
    it->resources->AddResource("Ben", 3, 10.0f);
    if (!password.empty()) {
        // Rates are encrypted only after both resources exist, so each resource gets its own
        // cipher.
        for (auto& r : it->resources->resources)
            r->EncryptRate(password);
    }

    StoryPtr story = it->AddStory("ST-1");
    story->name = "Story";
    story->description = "desc";
    story->rtf = {1, 0, 2, 255};
    story->priority = 5;
    story->rtfSynchronized = false;
    story->deletedTask = {NewGuid()};
    // One task per work type 0 to 3: Management, Coding, Testing and the user-defined Design.
    const int32_t workTypes[] = {0, 1, 2, 3};
    for (int32_t workType : workTypes) {
        TaskPtr task = story->AddTask();
        task->name = "task " + std::to_string(workType);
        task->description = "about " + std::to_string(workType);
        task->workType = workType;
        // Odd work types give change tasks, so both values of the flag are stored.
        task->change = workType % 2 == 1;
        task->changeDate = test::WorkDate(2);
        task->startDay = workType;
        task->estimation = 6.5f;
        // The Management task has a second assignee slot left empty; the others name Ben there.
        task->assignedTo = {"Ann", workType ? "Ben" : ""};
        // Three day records, each with all three values non-zero.
        task->days = {{1, 1, 5.5f}, {2.5f, 1.5f, 4}, {6.5f, 4, 0}};
    }
    it->AddStory("ST-2");
    p->AddIteration("PRODUCT BACKLOG");
    return p;
}

// The parameter is the project type, 0 for XP and 1 for SCRUM.
class BinaryRoundTrip : public ::testing::TestWithParam<int32_t> {};

TEST_P(BinaryRoundTrip, FileModeKeepsEveryStoredField) {
    auto source = MakeFullProject(GetParam(), u"");
    Project copy;
    int errorCode = -1;
    ASSERT_TRUE(test::ReadFile(copy, test::WriteFile(*source), errorCode));
    EXPECT_EQ(0, errorCode);
    // File mode keeps only whether a task is testing, so work types are compared that far.
    ExpectSameProject(*source, copy, {.testingWorkTypeOnly = true});
    EXPECT_EQ(42.25f, copy.iterations[0]->resources->resources[0]->rate);
    EXPECT_EQ(10.0f, copy.iterations[0]->resources->resources[1]->rate);
}

TEST_P(BinaryRoundTrip, SnapshotModeKeepsWorkTypesUtf8AndPlainRates) {
    auto source = MakeFullProject(GetParam(), u"");
    // Ω and the emoji exist in no single-byte code page, so an exact name back shows that
    // snapshots store UTF-8.
    source->name = "\xCE\xA9 \xF0\x9F\x98\x80";  // outside every single-byte code page
    std::vector<uint8_t> image;
    ASSERT_TRUE(SaveSnapshotImage(*source, image));
    Project copy;
    ASSERT_TRUE(LoadSnapshotImage(copy, image));
    ExpectSameProject(*source, copy, {});
    EXPECT_EQ(42.25f, copy.iterations[0]->resources->resources[0]->rate);
    std::vector<uint8_t> again;
    ASSERT_TRUE(SaveSnapshotImage(copy, again));
    // Saving the loaded copy again must give the same image, so a snapshot loses nothing in either
    // direction.
    EXPECT_EQ(image, again);
}

INSTANTIATE_TEST_SUITE_P(XpAndScrum, BinaryRoundTrip, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "XP" : "SCRUM"; });

TEST(BinaryFormat, ProtectedProjectStoresOnlyEncryptedRatesUntilThePasswordIsGiven) {
    auto source = MakeFullProject(1, u"secret");
    const Resource& ann = *source->iterations[0]->resources->resources[0];
    ASSERT_FALSE(ann.encryptedRate.empty());
    std::vector<uint8_t> bytes = test::WriteFile(*source);
    float plain = 42.25f;
    // The raw little-endian bytes of Ann's plain rate must appear nowhere in a protected file.
    EXPECT_EQ(bytes.end(), std::search(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(&plain),
                                       reinterpret_cast<uint8_t*>(&plain) + 4));
    Project copy;
    int errorCode = 0;
    ASSERT_TRUE(test::ReadFile(copy, bytes, errorCode));
    const Resource& read = *copy.iterations[0]->resources->resources[0];
    EXPECT_EQ(ann.encryptedRate, read.encryptedRate);
    // The rate stays 0 until CheckPassword with the right password decrypts it from encryptedRate.
    EXPECT_EQ(0.0f, read.rate);
    ASSERT_TRUE(copy.CheckPassword(u"secret"));
    EXPECT_EQ(42.25f, read.rate);
}

TEST(BinaryFormat, FileModeWorkTypesKeepOnlyTesting) {
    auto source = MakeFullProject(0, u"");
    Project copy;
    int errorCode = 0;
    ASSERT_TRUE(test::ReadFile(copy, test::WriteFile(*source), errorCode));
    auto typesOf = [](const Project& project) {
        std::vector<int32_t> types;
        for (const auto& task : project.iterations[0]->stories[0]->tasks)
            types.push_back(task->workType);
        return types;
    };
    // Management, Coding, Testing, user-defined
    EXPECT_EQ((std::vector<int32_t>{1, 1, 2, 1}), typesOf(copy));
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), typesOf(*source));  // writing changes nothing
}

TEST(BinaryFormat, WritingLeavesTheProjectAsItWas) {
    auto source = MakeFullProject(1, u"pw");
    std::vector<uint8_t> before, after;
    // Images taken with encrypted rates kept, {true}, so the ciphers are compared as well.
    ASSERT_TRUE(SaveSnapshotImage(*source, before, {true}));
    test::WriteFile(*source);
    // The true argument asks for the changed-only form, so both write paths are checked.
    test::WriteFile(*source, true);
    ASSERT_TRUE(SaveSnapshotImage(*source, after, {true}));
    EXPECT_EQ(before, after);
}

TEST(BinaryFormat, FileModeTextUsesTheCodePage) {
    Project project;
    // The file form stores text in windows-1252: é becomes E9, € becomes 80, and Ω, which has no
    // code there, becomes '?'.
    project.name = "caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9";  // é and € exist in windows-1252, Ω does not
    std::vector<uint8_t> bytes = test::WriteFile(project);
    const std::string text = "caf\xE9 \x80 ?";
    const std::vector<uint8_t> stored(text.begin(), text.end());
    EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end()));
    Project copy;
    int errorCode = 0;
    ASSERT_TRUE(test::ReadFile(copy, bytes, errorCode));
    // Reading converts back to UTF-8, but the '?' stays: what was not in the code page is lost.
    EXPECT_EQ("caf\xC3\xA9 \xE2\x82\xAC ?", copy.name);
}

TEST(BinaryFormat, ReadingMarksObjectsModifiedAndClearsNew) {
    auto source = MakeFullProject(0, u"");
    source->MarkAllSynchronized();
    Project copy;
    int errorCode = 0;
    ASSERT_TRUE(test::ReadFile(copy, test::WriteFile(*source), errorCode));
    EXPECT_FALSE(copy.isNew);
    const Iteration& it = *copy.iterations[0];
    EXPECT_EQ(SyncModified, it.syncStatus);
    EXPECT_EQ(SyncModified, it.stories[0]->syncStatus);
    EXPECT_EQ(SyncModified, it.stories[0]->tasks[0]->syncStatus);
    EXPECT_FALSE(it.isNew);
    EXPECT_FALSE(it.stories[0]->isNew);
}

// With everything synchronized, a changed-only write holds no iterations but still the project's
// own fields.
TEST(BinaryFormat, ChangedOnlyWritesWhatIsNotSynchronized) {
    auto source = MakeFullProject(1, u"");
    source->MarkAllSynchronized();
    Project none;
    int errorCode = 0;
    ASSERT_TRUE(test::ReadFile(none, test::WriteFile(*source, true), errorCode));
    EXPECT_TRUE(none.iterations.empty());
    EXPECT_EQ(source->name, none.name);

    TaskPtr changed = source->iterations[0]->stories[0]->tasks[2];
    // Marking one task modified brings its iteration and story into the changed-only file, with
    // that task alone beneath them.
    changed->MarkModified();
    Project some;
    ASSERT_TRUE(test::ReadFile(some, test::WriteFile(*source, true), errorCode));
    ASSERT_EQ(1u, some.iterations.size());
    const Iteration& it = *some.iterations[0];
    EXPECT_EQ(2u, it.resources->resources.size());  // resources always go whole
    ASSERT_EQ(1u, it.stories.size());
    ASSERT_EQ(1u, it.stories[0]->tasks.size());
    EXPECT_EQ(changed->id, it.stories[0]->tasks[0]->id);
}

// Writes a file whose day data disagrees with the calendar and checks that reading fits each list
// to it.
TEST(BinaryFormat, AfterReadingDayDataFollowsTheCalendar) {
    auto source = MakeFullProject(1, u"");
    Iteration& it = *source->iterations[0];
    // As an inconsistent file would have them: fewer records than passed
    // days, lists of unequal length, man-days short of the calendar.
    it.stories[0]->tasks[0]->days.resize(1);
    it.stories[0]->tasks[1]->days.resize(7);
    it.passedDays->openedBugs = {4};
    it.passedDays->closedChanges.clear();
    it.resources->resources[0]->workDayManDays = {0.5f};
    it.resources->resources[1]->notTrackedManDays.clear();
    Project copy;
    int errorCode = 0;
    ASSERT_TRUE(test::ReadFile(copy, test::WriteFile(*source), errorCode));
    const Iteration& read = *copy.iterations[0];
    // The track date at the third work day gives 3 passed days, so a 1-record list grows and a
    // 7-record list shrinks to 3.
    ASSERT_EQ(3, read.GetPassedDayCount());
    for (const auto& task : read.stories[0]->tasks)
        EXPECT_EQ(3u, task->days.size());
    EXPECT_EQ(3, read.passedDays->GetCount());
    EXPECT_EQ(3u, read.passedDays->closedChanges.size());
    // Ann's one-entry man-day list grows to the five work days; here every entry is 0.5.
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f}),
              read.resources->resources[0]->workDayManDays);
    // Ben's cleared list grows back to the two not-tracked days.
    EXPECT_EQ(2u, read.resources->resources[1]->notTrackedManDays.size());
}

// 24000 work days with the track date on the last make each of the 20000 tasks need 24000 records.
// At 12 bytes per record, 20000 × 24000 × 12 bytes is about 5.76 GB, so the read is refused with
// the generic error.
TEST(BinaryFormat, CalendarPromisingFarMoreDaysThanTheFileHoldsIsRefused) {
    Project source;
    source.type = 0;
    IterationPtr it = source.AddIteration("Huge");
    for (int k = 0; k < 24000; ++k)  // up to 2035: dates are 32-bit in the file
        it->workDay.push_back(test::Day(1970, 1, 2) + k * kSecondsPerDay);
    it->trackDate = it->workDay.back();
    StoryPtr story = it->AddStory("S");
    for (int k = 0; k < 20000; ++k)
        story->tasks.push_back(std::make_shared<Task>());  // no records at all
    std::vector<uint8_t> bytes = test::WriteFile(source);
    // The file itself stays under 2 MiB, because the tasks hold no records.
    ASSERT_LT(bytes.size(), 2u << 20);
    Project copy;
    int errorCode = -1;
    EXPECT_FALSE(test::ReadFile(copy, bytes, errorCode));  // would need 5.7 GB
    EXPECT_EQ(0, errorCode);
}

// ---- Malformed input ----

TEST(BinaryMalformed, EveryTruncationFailsWithTheGenericError) {
    // Every prefix of a valid file, from empty to one byte short, must fail with code 0.
    std::vector<uint8_t> bytes = test::ReadFixture("v1400.qvl");
    ASSERT_FALSE(bytes.empty());
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + size);
        Project project;
        int errorCode = -1;
        ASSERT_FALSE(test::ReadFile(project, part, errorCode)) << size;
        ASSERT_EQ(0, errorCode) << size;
    }
}

TEST(BinaryMalformed, NegativeAndOversizedCountsAreRefused) {
    std::vector<uint8_t> bytes = test::ReadFixture("v1400.qvl");
    // The user count follows the header, hash, type, units, GUID, timestamp,
    // document name ("Team board") and one deleted GUID.
    const size_t userCount = 36 + 4 + 4 + 4 + 16 + 8 + 4 + 10 + 4 + 16;
    int32_t two = 0;
    std::memcpy(&two, bytes.data() + userCount, 4);
    ASSERT_EQ(2, two);
    // Negative counts, the int32 extremes, and 100000, which is more users than the rest of the
    // file can hold.
    for (int32_t bad : {-1, INT32_MIN, INT32_MAX, 100000}) {
        std::vector<uint8_t> broken = bytes;
        std::memcpy(broken.data() + userCount, &bad, 4);
        Project project;
        int errorCode = -1;
        EXPECT_FALSE(test::ReadFile(project, broken, errorCode)) << bad;
        EXPECT_EQ(0, errorCode);
    }
}

TEST(BinaryMalformed, HoursThatAreNoNumberAreRefused) {
    // A distinctive estimation and day record, found in the written bytes
    // and replaced by a NaN or an infinity.
    auto project = MakeFullProject(0, u"");
    Task& task = *project->iterations[0]->stories[0]->tasks[0];
    task.estimation = 1234.5f;
    // Resets the day records so that 4321.25 occurs once, in the first record, and can be found by
    // its bytes.
    task.days.assign(task.days.size(), TaskDayRecord{});
    ASSERT_FALSE(task.days.empty());
    task.days[0].todo = 4321.25f;
    const std::vector<uint8_t> bytes = test::WriteFile(*project);
    const auto offsetOf = [&bytes](float value) {
        uint8_t pattern[4];
        std::memcpy(pattern, &value, 4);
        const auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + 4);
        // Offset 0 stands for not found, since the header occupies the start of the file.
        return at == bytes.end() ? size_t{0} : static_cast<size_t>(at - bytes.begin());
    };
    for (const float wanted : {1234.5f, 4321.25f}) {
        const size_t at = offsetOf(wanted);
        ASSERT_NE(0u, at) << wanted;
        for (const float bad :
             {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
              -std::numeric_limits<float>::infinity()}) {
            std::vector<uint8_t> broken = bytes;
            std::memcpy(broken.data() + at, &bad, 4);
            Project read;
            const ReadResult result = ReadBinaryProject(read, broken);
            EXPECT_FALSE(result.ok) << wanted << " as " << bad;
            // A non-finite hour is reported with the same text as data that breaks off.
            EXPECT_NE(std::string::npos, result.text.find("the records break off or do not fit"))
                << result.text;
            // A refused read leaves no iterations behind.
            EXPECT_TRUE(read.iterations.empty());
        }
    }
    Project intact;
    EXPECT_TRUE(ReadBinaryProject(intact, bytes).ok);
}

TEST(BinaryMalformed, ASelectionPathLongerThanTheTreeIsDeepIsReadToTheTreesDepth) {
    auto project = MakeFullProject(0, u"");
    project->selectedNode.clear();
    for (int i = 0; i < 20000; ++i)
        project->selectedNode.push_back("node " + std::to_string(i));
    project->taskLastActiveIndex = 3;  // stored after the path
    project->projectLastActiveIndex = 2;
    std::vector<uint8_t> bytes = test::WriteFile(*project);
    Project read;
    int errorCode = -1;
    ASSERT_TRUE(test::ReadFile(read, bytes, errorCode));
    // Of the 20000 path entries only the first four are kept.
    EXPECT_EQ((std::vector<std::string>{"node 0", "node 1", "node 2", "node 3"}), read.selectedNode);
    // What follows the path is read as ever.
    EXPECT_EQ(project->iterations.size(), read.iterations.size());
    EXPECT_EQ(project->taskLastActiveIndex, read.taskLastActiveIndex);
    EXPECT_EQ(project->projectLastActiveIndex, read.projectLastActiveIndex);
}

TEST(BinaryFields, StringsStopAtTheirFirstZeroByte) {
    // Each Text is a length-prefixed string; the first holds a zero byte inside it.
    std::vector<uint8_t> bytes = Bytes().Text(std::string("ab\0cd", 5)).Text("x").bytes;
    for (bool snapshot : {false, true}) {
        BinaryArchive ar(std::span<const uint8_t>(bytes.data(), bytes.size()));
        std::string first, second;
        ASSERT_TRUE(SerializeString(ar, first, snapshot));
        ASSERT_TRUE(SerializeString(ar, second, snapshot));
        // The string ends at its zero byte, yet the read moves past its full stored length, so the
        // next string still reads as "x".
        EXPECT_EQ("ab", first);
        EXPECT_EQ("x", second);
    }
}

// ---- Files ----

TEST(BinaryFiles, WriteAndReadAFile) {
    namespace fs = std::filesystem;
    // A directory named by the process id keeps parallel test processes apart.
    fs::path dir = fs::temp_directory_path() / ("km_binary_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "project.qvl").string();
    auto source = MakeFullProject(0, u"");
    ASSERT_TRUE(WriteBinaryProjectFile(*source, path));
    Project copy;
    ASSERT_TRUE(ReadBinaryProjectFile(copy, path));
    ExpectSameProject(*source, copy, {.testingWorkTypeOnly = true});

    // The same file read through an open FILE* handle.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(file);
    Project viaOpenFile;
    EXPECT_TRUE(ReadBinaryProjectFile(viaOpenFile, file));
    std::fclose(file);
    EXPECT_EQ(source->name, viaOpenFile.name);

    // Writing into a directory that does not exist fails, and so does reading a missing file.
    EXPECT_FALSE(WriteBinaryProjectFile(*source, (dir / "missing" / "x.qvl").string()));
    EXPECT_FALSE(ReadBinaryProjectFile(copy, (dir / "missing.qvl").string()));
    fs::remove_all(dir);
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitizers reserve large address ranges, so an address-space limit would break them; the test
// skips itself there.
#define KM_NO_MEMORY_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define KM_NO_MEMORY_LIMIT 1
#endif
#endif

TEST(BinaryFiles, RecordsBeyondMemoryEndInTheReadError) {
#if defined(KM_NO_MEMORY_LIMIT)
    GTEST_SKIP() << "a memory limit cannot be set under AddressSanitizer";
#else
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("km_sparse_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "sparse.qvl").string();
    // The iteration count follows what an empty project writes before it;
    // the records after it are all zero: empty iterations, 80 bytes each.
    Project empty;
    std::vector<uint8_t> none, one;
    ASSERT_TRUE(WriteBinaryProject(empty, none));
    empty.AddIteration("I");
    ASSERT_TRUE(WriteBinaryProject(empty, one));
    // The first differing byte is the start of the count, 0 in one file and 1 in the other.
    const size_t count =
        static_cast<size_t>(std::mismatch(none.begin(), none.end(), one.begin()).first - none.begin());
    std::vector<uint8_t> bytes(none.begin(), none.begin() + count);
    // Declares INT32_MAX iterations after the count.
    const int32_t many = INT32_MAX;
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&many),
                 reinterpret_cast<const uint8_t*>(&many) + 4);
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::error_code error;
    // Extending the file by 80 × INT32_MAX bytes, about 172 GB, only works as a sparse file; where
    // that fails, the test is skipped.
    fs::resize_file(path, bytes.size() + uint64_t{80} * INT32_MAX, error);
    if (error) {
        fs::remove_all(dir);
        GTEST_SKIP() << "no sparse files here";
    }
    // Under a memory limit the read must end in its error, never abort.
    EXPECT_EXIT(
        {
            test::LimitAddressSpaceAbovePresent(size_t{256} << 20);
            Project project;
            const ReadResult read = ReadBinaryProjectFile(project, path);
            std::_Exit(!read && read.code == kBinaryReadOutOfMemory && project.iterations.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    fs::remove_all(dir);
#endif
}

// ---- Snapshots of single objects ----

TEST(BinarySnapshot, TaskStoryAndIterationImagesRestoreTheObject) {
    auto project = MakeFullProject(1, u"");
    IterationPtr it = project->iterations[0];
    StoryPtr story = it->stories[0];
    TaskPtr task = story->tasks[3];

    std::vector<uint8_t> taskImage, storyImage, iterationImage;
    ASSERT_TRUE(SaveSnapshotImage(*task, taskImage));
    ASSERT_TRUE(SaveSnapshotImage(*story, storyImage));
    ASSERT_TRUE(SaveSnapshotImage(SnapshotKind::Iteration, *it, iterationImage));

    task->name = "changed";
    task->workType = 0;
    story->rtf.clear();
    it->resources->resources.clear();
    it->name = "renamed";

    // Loading the iteration image restores its name, resources, stories and tasks, including the
    // user-defined work type 3.
    ASSERT_TRUE(LoadSnapshotImage(SnapshotKind::Iteration, *it, iterationImage));
    EXPECT_EQ("It", it->name);
    EXPECT_EQ(2u, it->resources->resources.size());
    // The story is fetched again, because the load put new story objects in place and the old
    // pointer no longer belongs to the iteration.
    story = it->stories[0];
    EXPECT_EQ((std::vector<uint8_t>{1, 0, 2, 255}), story->rtf);
    EXPECT_EQ(3, story->tasks[3]->workType);  // user-defined types survive snapshots
    EXPECT_EQ(it.get(), story->owner);

    std::vector<uint8_t> again;
    ASSERT_TRUE(SaveSnapshotImage(*story->tasks[3], again));
    // Images taken again from the restored objects must equal the originals byte for byte.
    EXPECT_EQ(taskImage, again);
    ASSERT_TRUE(SaveSnapshotImage(*story, again));
    EXPECT_EQ(storyImage, again);
}

// An image one byte too long or one byte too short fails to load, and a kind that does not match
// the object fails to save or load.
TEST(BinarySnapshot, BadImagesAndWrongKindsFail) {
    auto project = MakeFullProject(1, u"");
    Task& task = *project->iterations[0]->stories[0]->tasks[0];
    std::vector<uint8_t> image;
    ASSERT_TRUE(SaveSnapshotImage(task, image));
    std::vector<uint8_t> longer = image;
    longer.push_back(0);
    Task fresh;
    EXPECT_FALSE(LoadSnapshotImage(fresh, longer));
    image.pop_back();
    EXPECT_FALSE(LoadSnapshotImage(fresh, image));
    EXPECT_FALSE(SaveSnapshotImage(SnapshotKind::Story, task, image));
    EXPECT_FALSE(LoadSnapshotImage(SnapshotKind::Project, task, image));
}

TEST(BinarySnapshot, EncryptedRatesAreKeptOnlyWhenAsked) {
    auto project = MakeFullProject(0, u"pw");
    Iteration& it = *project->iterations[0];
    const std::string cipher = it.resources->resources[0]->encryptedRate;
    ASSERT_FALSE(cipher.empty());
    for (bool keep : {false, true}) {
        std::vector<uint8_t> image;
        // The option in braces chooses whether encrypted rates go into the image; the same choice
        // is given when loading.
        ASSERT_TRUE(SaveSnapshotImage(it, image, {keep}));
        Iteration copy;
        copy.owner = project.get();
        ASSERT_TRUE(LoadSnapshotImage(copy, image, {keep}));
        const Resource& r = *copy.resources->resources[0];
        // Without the option, the loaded copy has no cipher; with it, the original cipher comes
        // back.
        EXPECT_EQ(keep ? cipher : "", r.encryptedRate);
        EXPECT_EQ(42.25f, r.rate);  // snapshots hold the plain rate
    }
}

}  // namespace
}  // namespace km
