// Every merged scalar of project, iteration, story, task, resource and work
// type, each with a different value in base, other and local, so that a
// merge that mixes up the roles shows.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "model/merge/MergeTestTools.h"

namespace km {
namespace {

using test::It;
using test::Res;
using test::St;
using test::Tk;
using test::Versions;

// One merged value under test: set writes the value of role v (0 base, 1 other, 2 local) into a
// project, holds tells whether a project carries that value, and the two flags decide what the
// both-sides-differ scenario must produce.
struct FieldCase {
    std::string name;
    std::function<void(Project&, int)> set;  // value 0 base, 1 other, 2 local
    // Used only on the merged result, to check that the value with the expected role index came
    // through.
    std::function<bool(Project&, int)> holds;
    // For the flag fields, values are {false, true, true}, so other and local agree and the
    // both-differently scenario would really be "both, the same way".
    bool hasConflict;  // false for flags: two values cannot all differ
    // Where all three differ: -1 a conflict, else the value that holds.
    int allDiffer = -1;
};

// Builds a FieldCase from an accessor returning a reference to the field and the three role
// values. Both lambdas capture at and values by copy, so they remain valid after Field returns.
// hasConflict is true exactly when the other and local values differ. It is written as !(==) so
// that a field type needs only operator==.
template <typename T, typename At>
FieldCase Field(std::string name, At at, std::array<T, 3> values) {
    return {std::move(name), [=](Project& p, int v) { at(p) = values[v]; },
            [=](Project& p, int v) { return at(p) == values[v]; }, !(values[1] == values[2])};
}

// A value nobody sets, which copies written on different days hold
// differently: the other's holds.
FieldCase OtherWhenAllDiffer(FieldCase field) {
    // Makes the both-differently scenario expect a successful merge that keeps the other's value,
    // in place of failing.
    field.allDiffer = 1;
    return field;
}

// The accessors reach the second iteration, its second story, that story's second task, and the
// resource of the second iteration. This leaves the first task of that story untouched, which the
// main test uses as a check. Several values change only part of a compound: for workType[1], other
// changes the name and local changes the number. For task.days[1], other changes the first member
// and local the third. The merge must still treat each of these as a conflict, because the whole
// record is one value.
std::vector<FieldCase> AllFields() {
    using S = std::string;
    using W = std::u16string;
    using Strings = std::vector<std::string>;
    using Bytes = std::vector<uint8_t>;
    using Floats = std::vector<float>;
    // Base values are chosen to differ from what MakeMergeBase writes, so the base role is also
    // set explicitly in every scenario.
    return {
        Field<int32_t>("project.type", [](Project& p) -> int32_t& { return p.type; }, {0, 1, 7}),
        Field<S>("project.name", [](Project& p) -> S& { return p.name; }, {"b", "o", "l"}),
        Field<S>("project.serverDocumentName", [](Project& p) -> S& { return p.serverDocumentName; },
                 {"b", "o", "l"}),
        Field<int32_t>("project.units", [](Project& p) -> int32_t& { return p.units; }, {0, 3, 5}),
        Field<bool>("project.isNew", [](Project& p) -> bool& { return p.isNew; }, {false, true, true}),
        Field<int32_t>("project.passwordHash", [](Project& p) -> int32_t& { return p.passwordHash; },
                       {Project::kNoPassword, 11, 22}),
        Field<W>("project.binaryHeader", [](Project& p) -> W& { return p.binaryHeader; }, {u"b", u"o", u"l"}),
        Field<W>("project.password", [](Project& p) -> W& { return p.password; }, {u"", u"o", u"l"}),
        Field<Guid>("project.id", [](Project& p) -> Guid& { return p.id; },
                    {test::OrderedGuid(1), test::OrderedGuid(2), test::OrderedGuid(3)}),
        Field<S>("project.user[1]", [](Project& p) -> S& { return p.user[1]; }, {"b", "o", "l"}),
        Field<S>("project.email[0]", [](Project& p) -> S& { return p.email[0]; }, {"b", "o", "l"}),
        Field<WorkType>("workType[1]", [](Project& p) -> WorkType& { return p.workTypes->types.at(1); },
                        {WorkType{"Coding", 1}, WorkType{"Code", 1}, WorkType{"Coding", 0}}),

        Field<S>("iteration.name", [](Project& p) -> S& { return It(p, 1).name; }, {"b", "o", "l"}),
        Field<int32_t>("iteration.length", [](Project& p) -> int32_t& { return It(p, 1).length; },
                       {-1, 10, 20}),
        OtherWhenAllDiffer(Field<Date>("iteration.startDate",
                                       [](Project& p) -> Date& { return It(p, 1).startDate; },
                                       {test::WorkDate(1), test::WorkDate(2), test::WorkDate(4)})),
        Field<Date>("iteration.trackDate", [](Project& p) -> Date& { return It(p, 1).trackDate; },
                    {test::WorkDate(3), test::WorkDate(3) + 3600, test::WorkDate(3) + 7200}),
        Field<bool>("iteration.isNew", [](Project& p) -> bool& { return It(p, 1).isNew; },
                    {false, true, true}),
        Field<SyncStatus>("iteration.syncStatus",
                          [](Project& p) -> SyncStatus& { return It(p, 1).syncStatus; },
                          {SyncSynchronized, SyncModified, SyncNew}),

        Field<S>("story.shortName", [](Project& p) -> S& { return St(p, 1, 1).shortName; }, {"b", "o", "l"}),
        Field<S>("story.name", [](Project& p) -> S& { return St(p, 1, 1).name; }, {"b", "o", "l"}),
        Field<S>("story.description", [](Project& p) -> S& { return St(p, 1, 1).description; },
                 {"b", "o", "l"}),
        Field<bool>("story.isNew", [](Project& p) -> bool& { return St(p, 1, 1).isNew; },
                    {false, true, true}),
        Field<SyncStatus>("story.syncStatus",
                          [](Project& p) -> SyncStatus& { return St(p, 1, 1).syncStatus; },
                          {SyncSynchronized, SyncModified, SyncNew}),
        Field<int32_t>("story.priority", [](Project& p) -> int32_t& { return St(p, 1, 1).priority; },
                       {1, 2, 3}),
        Field<bool>("story.rtfSynchronized", [](Project& p) -> bool& { return St(p, 1, 1).rtfSynchronized; },
                    {true, false, false}),
        Field<Bytes>("story.rtf", [](Project& p) -> Bytes& { return St(p, 1, 1).rtf; },
                     {Bytes{1, 2}, Bytes{1, 3}, Bytes{1, 2, 4}}),

        Field<int32_t>("task.workType", [](Project& p) -> int32_t& { return Tk(p, 1, 1, 1).workType; },
                       {0, 1, 2}),
        Field<bool>("task.change", [](Project& p) -> bool& { return Tk(p, 1, 1, 1).change; },
                    {false, true, true}),
        Field<Date>("task.changeDate", [](Project& p) -> Date& { return Tk(p, 1, 1, 1).changeDate; },
                    {test::WorkDate(1), test::WorkDate(2), test::WorkDate(3)}),
        Field<int32_t>("task.startDay", [](Project& p) -> int32_t& { return Tk(p, 1, 1, 1).startDay; },
                       {0, 1, 2}),
        Field<S>("task.name", [](Project& p) -> S& { return Tk(p, 1, 1, 1).name; }, {"b", "o", "l"}),
        Field<S>("task.description", [](Project& p) -> S& { return Tk(p, 1, 1, 1).description; },
                 {"b", "o", "l"}),
        Field<float>("task.estimation", [](Project& p) -> float& { return Tk(p, 1, 1, 1).estimation; },
                     {10.0f, 12.5f, 8.0f}),
        Field<bool>("task.isNew", [](Project& p) -> bool& { return Tk(p, 1, 1, 1).isNew; },
                    {false, true, true}),
        Field<SyncStatus>("task.syncStatus",
                          [](Project& p) -> SyncStatus& { return Tk(p, 1, 1, 1).syncStatus; },
                          {SyncSynchronized, SyncModified, SyncNew}),
        // The two slots are one value: each side changing another slot is
        // still a conflict.
        Field<Strings>("task.assignedTo", [](Project& p) -> Strings& { return Tk(p, 1, 1, 1).assignedTo; },
                       {Strings{"ann", ""}, Strings{"bob", ""}, Strings{"ann", "cy"}}),
        Field<TaskDayRecord>("task.days[1]",
                             [](Project& p) -> TaskDayRecord& { return Tk(p, 1, 1, 1).days[1]; },
                             {TaskDayRecord{2, 1, 8}, TaskDayRecord{3, 1, 8}, TaskDayRecord{2, 1, 7}}),

        Field<S>("resource.name", [](Project& p) -> S& { return Res(p, 1).name; }, {"b", "o", "l"}),
        Field<float>("resource.rate", [](Project& p) -> float& { return Res(p, 1).rate; },
                     {40.0f, 45.0f, 50.0f}),
        Field<S>("resource.encryptedRate", [](Project& p) -> S& { return Res(p, 1).encryptedRate; },
                 {"", "0a", "0b"}),
        Field<Floats>("resource.workDayManDays",
                      [](Project& p) -> Floats& { return Res(p, 1).workDayManDays; },
                      {Floats{1, 1, 1, 1, 1}, Floats{1, 0.5f, 1, 1, 1}, Floats{1, 0, 1, 1, 1}}),
        Field<float>("resource.notTrackedManDays[0]",
                     [](Project& p) -> float& { return Res(p, 1).notTrackedManDays[0]; }, {0.5f, 1.0f, 0.0f}),
        Field<int32_t>("passedDays.closedBugs[2]",
                       [](Project& p) -> int32_t& { return It(p, 1).passedDays->closedBugs[2]; }, {1, 4, 5}),
    };
}

// Role indexes into the three values of a FieldCase: which one each version gets, and which one
// the result must hold.
struct Scenario {
    int base, other, local;
    int expected;  // -1: conflict
};

// Crosses every field in AllFields with four scenarios. A single mix-up of other and local shows,
// because each role carries its own value.
TEST(MergeFields, EachFieldFollowsTheRuleWithRolesKeptApart) {
    // For example, {0, 1, 0, 1} writes values[0] into base and local and values[1] into other,
    // then expects values[1] in the result.
    const Scenario scenarios[] = {
        {0, 1, 0, 1},   // only other changed
        {0, 0, 2, 2},   // only local changed
        {0, 2, 2, 2},   // both, the same way
        {0, 1, 2, -1},  // both, differently
    };
    for (const FieldCase& field : AllFields()) {
        for (Scenario s : scenarios) {
            // Fields whose other and local values agree have no real conflict case, so that
            // scenario is skipped for them.
            if (s.expected < 0 && !field.hasConflict)
                continue;
            // The conflict scenario takes the field's own rule: it stays -1 (the merge must fail),
            // or becomes 1 for iteration.startDate, whose other value must win.
            if (s.expected < 0)
                s.expected = field.allDiffer;
            // A fresh Versions for each run, so one field's edits never reach the next case.
            Versions v;
            // All three roles are written, even when a role repeats the base value, because the
            // shared starting project holds none of these values.
            field.set(*v.base, s.base);
            field.set(*v.other, s.other);
            field.set(*v.local, s.local);
            const bool ok = v.Merge();
            SCOPED_TRACE(field.name + " b" + std::to_string(s.base) + " o" + std::to_string(s.other) + " l" +
                         std::to_string(s.local));
            // ASSERT ends the whole test at the first mismatch, since holds would be meaningless
            // after an unexpected failure or success.
            ASSERT_EQ(s.expected >= 0, ok);
            if (ok) {
                // With expected == 2, for example, the result must carry the local value.
                EXPECT_TRUE(field.holds(*v.result, s.expected));
                // Nothing else moved: the untouched sibling keeps its value.
                EXPECT_EQ("Task 0", Tk(*v.result, 1, 1, 0).name);
            }
        }
    }
}

// Values that do not follow the three-way rule. serverTimestamp takes other's 2, even though all
// three differ. The last-active indexes and selectedNode take local's value:
// projectLastActiveIndex becomes 0, although base and other agree on 4. storyLastActiveIndex, set
// only in base, ends as 0. estimatedPercent ends as 50, although all three hold 80, so it does not
// come from any version.
TEST(MergeFields, SomeValuesComeFromOneSideOnly) {
    Versions v;
    v.base->serverTimestamp = 1;
    v.other->serverTimestamp = 2;
    v.local->serverTimestamp = 3;
    v.base->taskLastActiveIndex = 1;
    v.other->taskLastActiveIndex = 2;
    v.local->taskLastActiveIndex = 3;
    v.base->projectLastActiveIndex = v.other->projectLastActiveIndex = 4;
    v.local->projectLastActiveIndex = 0;
    v.base->storyLastActiveIndex = 7;
    v.local->iterationLastActiveIndex = 9;
    v.base->selectedNode = {"P", "It0"};
    v.other->selectedNode = {"P", "It1"};
    v.local->selectedNode = {"P"};
    for (Project* p : {v.base.get(), v.other.get(), v.local.get()})
        p->estimatedPercent = 80;
    ASSERT_TRUE(v.Merge());
    EXPECT_EQ(2, v.result->serverTimestamp);
    EXPECT_EQ(3, v.result->taskLastActiveIndex);
    EXPECT_EQ(0, v.result->projectLastActiveIndex);
    EXPECT_EQ(0, v.result->storyLastActiveIndex);
    EXPECT_EQ(9, v.result->iterationLastActiveIndex);
    EXPECT_EQ((std::vector<std::string>{"P"}), v.result->selectedNode);
    EXPECT_EQ(50, v.result->estimatedPercent);
}

// All three versions carry the same gapped numbers (4, 9; 3, 8; 5, 6). The result must renumber by
// position: iterations and stories from 0, tasks from 1.
TEST(MergeFields, EqualVersionsMergeIntoAnEqualProjectNumberedByPosition) {
    Versions v;
    // Gapped numbers, as removals leave them.
    for (Project* p : {v.base.get(), v.other.get(), v.local.get()}) {
        It(*p, 0).no = 4;
        It(*p, 1).no = 9;
        St(*p, 1, 0).no = 3;
        St(*p, 1, 1).no = 8;
        Tk(*p, 1, 1, 0).no = 5;
        Tk(*p, 1, 1, 1).no = 6;
    }
    ASSERT_TRUE(v.Merge());
    EXPECT_EQ(0, It(*v.result, 0).no);
    EXPECT_EQ(1, It(*v.result, 1).no);
    EXPECT_EQ(0, St(*v.result, 1, 0).no);
    EXPECT_EQ(1, St(*v.result, 1, 1).no);
    EXPECT_EQ(1, Tk(*v.result, 1, 1, 0).no);
    EXPECT_EQ(2, Tk(*v.result, 1, 1, 1).no);

    // Renumbered the same way, local and the result are the same image.
    It(*v.local, 0).no = 0;
    It(*v.local, 1).no = 1;
    St(*v.local, 1, 0).no = 0;
    St(*v.local, 1, 1).no = 1;
    Tk(*v.local, 1, 1, 0).no = 1;
    Tk(*v.local, 1, 1, 1).no = 2;
    EXPECT_EQ(test::Image(*v.local), test::Image(*v.result));
    // Work types and project id are also compared directly against local.
    EXPECT_EQ(v.local->workTypes->types, v.result->workTypes->types);
    EXPECT_EQ(v.local->id, v.result->id);
}

// Mixes a rename on each side, a deletion in local and an addition in other. The images taken
// before merging prove that Merge reads the three inputs without changing any of them.
TEST(MergeFields, TheThreeVersionsAreLeftAsTheyWere) {
    Versions v;
    Tk(*v.other, 0, 0, 0).name = "other's";
    Tk(*v.local, 0, 0, 1).name = "local's";
    // Removes the second iteration; the renamed tasks both sit in the first, so they survive.
    v.local->iterations.erase(v.local->iterations.begin() + 1);
    v.other->AddIteration("Added");
    const auto base = test::Image(*v.base);
    const auto other = test::Image(*v.other);
    const auto local = test::Image(*v.local);
    ASSERT_TRUE(v.Merge());
    EXPECT_EQ(base, test::Image(*v.base));
    EXPECT_EQ(other, test::Image(*v.other));
    EXPECT_EQ(local, test::Image(*v.local));
    EXPECT_EQ("other's", Tk(*v.result, 0, 0, 0).name);
    EXPECT_EQ("local's", Tk(*v.result, 0, 0, 1).name);
}

// With the project type differing on all three sides, the merge must fail, and the result must
// stay as Reset left it. The local name change, which alone would merge, must not show in it.
TEST(MergeFields, TypeConflictFailsBeforeAnythingIsWritten) {
    Versions v;
    v.base->type = 0;
    v.other->type = 1;
    v.local->type = 5;
    v.local->name = "changed locally";
    EXPECT_FALSE(v.Merge());
    EXPECT_EQ("", v.result->name);
    EXPECT_TRUE(v.result->iterations.empty());
}

// A labelled edit applied to a freshly built Versions that must make the merge fail.
struct ListConflict {
    const char* what;
    std::function<void(Versions&)> edit;
};

// Lists whose shape must match: a change on one side only, or even the same change on both sides,
// is a conflict here, unlike the scalar rule.
TEST(MergeFields, ListsThatMustKeepTheirShapeConflict) {
    const ListConflict cases[] = {
        {"login added on one side", [](Versions& v) { v.other->user.push_back("cy"); }},
        {"e-mail removed on one side", [](Versions& v) { v.local->email.pop_back(); }},
        {"work type added on one side",
         [](Versions& v) {
             // Adds a work type on the local side only, so the two work-type lists no longer
             // match.
             v.local->workTypes->Add({"Design", 1}, 3);
         }},
        {"work type swapped for another id",
         [](Versions& v) {
             // Removes the entry at key 2 and adds another. The shape check must therefore catch a
             // changed identity, not only a changed count.
             v.other->workTypes->types.erase(2);
             v.other->workTypes->Add({"Testing", 1}, 3);
         }},
        {"work day added on one side",
         [](Versions& v) { It(*v.other, 0).workDay.push_back(test::WorkDate(6)); }},
        {"day without work added on one side",
         [](Versions& v) { It(*v.local, 0).noWorkDay.push_back(test::WorkDate(7)); }},
        {"not-tracked day removed on one side", [](Versions& v) { It(*v.local, 0).notTrackedDay.clear(); }},
        {"calendar changed alike on both sides",
         [](Versions& v) {
             // Both sides drop the same last work day; calendars conflict even when changed alike.
             It(*v.other, 0).workDay.pop_back();
             It(*v.local, 0).workDay.pop_back();
         }},
        {"resource added on one side",
         [](Versions& v) { It(*v.local, 0).resources->AddResource("New", 1, 1.0f); }},
        {"resource's work type changed on one side", [](Versions& v) { Res(*v.other, 0).type = 2; }},
        {"man-days list longer on one side",
         [](Versions& v) { Res(*v.other, 0).workDayManDays.push_back(1.0f); }},
    };
    // A fresh Versions per case, so each edit is the only difference from base.
    for (const auto& c : cases) {
        Versions v;
        c.edit(v);
        // The case label is streamed into the failure message to name which edit did not conflict.
        EXPECT_FALSE(v.Merge()) << c.what;
    }
}

}  // namespace
}  // namespace km
