// What each attribute of the project format reads as when an element leaves
// it out (files of older versions and of other writers do): one row per
// attribute, each read from a document that has every attribute but that
// one, with values that differ from what its absence gives.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/GuidText.h"
#include "model/xml/XMLSerializer.h"
#include "model/xml/XmlTestTools.h"

namespace km {
namespace {

// The deleted-item lists of the project, the iteration and the story all reuse kDeletedId, so
// NewId(…, kDeletedId) checks each of those lists against the same text.
const std::string kProjectId = "{11111111-1111-1111-1111-111111111111}";
const std::string kIterationId = "{22222222-2222-2222-2222-222222222222}";
const std::string kStoryId = "{33333333-3333-3333-3333-333333333333}";
const std::string kTaskId = "{44444444-4444-4444-4444-444444444444}";
const std::string kDeletedId = "{55555555-5555-5555-5555-555555555555}";

// Renders test::WorkDate(k) as decimal text for the date attributes; trackDate below is D(2), the
// same value as the second workDay, and the first workDay is D(1).
std::string D(int k) {
    return std::to_string(test::WorkDate(k));
}

// SCRUM, so that an absent type reads as XP; two passed work days.
std::string FullDocument() {
    // Each continuation line inside the raw strings starts with a space, because Without finds an
    // attribute only by the space before its name. Both the iteration and the resource contain a
    // notTrackedDay element, so the rows tell them apart by the first attribute.
    return R"(<?xml version="1.0"?><kestrelmonde>
<project id=")" +
           kProjectId +
           R"(" name="P" version="1400" xmlVersion="1" type="SCRUM" units="2" passwordHash="77"
 serverTimestamp="99" serverDocumentName="doc" projectLastActiveIndex="1" iterationLastActiveIndex="2"
 storyLastActiveIndex="3" taskLastActiveIndex="4">
<workType id="5" name="W" trackable="1"/><user login="u"/><email address="e"/>
<deletedIteration id=")" +
           kDeletedId + R"("/><selectedNode name="s"/>
<iteration id=")" +
           kIterationId + R"(" no="3" name="I" length="10" startDate="1000" trackDate=")" + D(2) +
           R"(" syncStatus="1">
<workDay date=")" +
           D(1) + R"("/><workDay date=")" + D(2) + R"("/><noWorkDay date="5"/>
<notTrackedDay date="6"/><notTrackedDay date="7"/>
<passedDay id="1" openedBugs="1" openedChanges="2" closedBugs="3" closedChanges="4"/>
<deletedStory id=")" +
           kDeletedId +
           R"("/>
<resource name="R" type="2" rate="3.5" encryptedRate="x">
<trackedDay index="1" quantity="0.5"/><notTrackedDay index="1" quantity="0.25"/></resource>
<story id=")" +
           kStoryId +
           R"(" no="2" shortName="S" name="N" description="D" priority="5" syncStatus="1"
 rtfSynchronized="true"><rtf data="AQID"/><deletedTask id=")" +
           kDeletedId + R"("/>
<task id=")" +
           kTaskId +
           R"(" no="4" name="T" description="TD" change="true" coding="true" workType="3"
 changeDate="500" startDay="2" syncStatus="1" estimation="7.5">
<assignedTo name="A"/><assignedTo name="B"/><day index="1" doneDuringDay="1.5" todo="2.5"/>
</task></story></iteration></project></kestrelmonde>)";
}

// The document without one attribute of the first tag that starts with tag.
std::string Without(std::string text, const std::string& tag, const std::string& attribute) {
    // The search takes the first match in the text, so a tag prefix must not also begin an earlier
    // element; "<notTrackedDay date" picks the iteration's element and "<notTrackedDay index" the
    // resource's.
    const size_t start = text.find(tag);
    EXPECT_NE(std::string::npos, start) << tag;
    // The leading space keeps "name" from matching inside " shortName=" or "serverDocumentName=",
    // and keeps "version" from matching " xmlVersion=".
    const size_t at = text.find(" " + attribute + "=\"", start);
    // This catches an attribute that is not in the wanted tag: a match past that tag's '>' belongs
    // to a later element, and a missing one gives npos.
    EXPECT_LT(at, text.find('>', start)) << tag << ' ' << attribute;
    // The value starts after the space, the name, '=' and the opening quote, so attribute.size() +
    // 3 past at. For " id=\"5\"" the value starts at at + 5, and the search finds the closing
    // quote.
    const size_t end = text.find('"', at + attribute.size() + 3);
    // The erase covers the leading space through the closing quote, so the tag stays well formed;
    // for example <user login="u"/> becomes <user/>.
    return text.erase(at, end + 1 - at);
}

// The tag field is the search prefix handed to Without, not the bare element name.
struct Row {
    const char* tag;
    const char* attribute;
    // True when the project read shows the attribute's absent value.
    std::function<bool(const Project&)> absent;
};

// The accessors use at(0), so a project with no iteration, resource, story or task throws
// std::out_of_range instead of reading past the end. Tk goes through St, which goes through It.
const Iteration& It(const Project& p) {
    return *p.iterations.at(0);
}
const Resource& Res(const Project& p) {
    return *It(p).resources->resources.at(0);
}
const Story& St(const Project& p) {
    return *It(p).stories.at(0);
}
const Task& Tk(const Project& p) {
    return *St(p).tasks.at(0);
}
// A newly drawn GUID, not the one the document gave.
bool NewId(const Guid& id, const std::string& given) {
    // A nil id fails here, so a reader that leaves the id empty fails the row just as one that
    // keeps the document's id does.
    return !id.IsNil() && GuidToString(id) != given;
}

TEST(XmlAbsentAttributes, EachReadsAsTheFormatsDefault) {
    // The rows for version and xmlVersion check only that loading still fills the name, and the
    // row for coding holds in the full document too. The loop below exempts these three rows from
    // the full-document check.
    const std::vector<Row> rows = {
        {"<project", "id", [](const Project& p) { return NewId(p.id, kProjectId); }},
        {"<project", "name", [](const Project& p) { return p.name.empty(); }},
        {"<project", "version", [](const Project& p) { return p.name == "P"; }},
        {"<project", "xmlVersion", [](const Project& p) { return p.name == "P"; }},
        {"<project", "type", [](const Project& p) { return p.type == 0; }},
        {"<project", "units", [](const Project& p) { return p.units == 0; }},
        // A hash of 0, not the no-password marker.
        {"<project", "passwordHash", [](const Project& p) { return p.passwordHash == 0; }},
        {"<project", "serverTimestamp", [](const Project& p) { return p.serverTimestamp == 0; }},
        {"<project", "serverDocumentName", [](const Project& p) { return p.serverDocumentName.empty(); }},
        {"<project", "projectLastActiveIndex",
         [](const Project& p) { return p.projectLastActiveIndex == 0; }},
        {"<project", "iterationLastActiveIndex",
         [](const Project& p) { return p.iterationLastActiveIndex == 0; }},
        {"<project", "storyLastActiveIndex", [](const Project& p) { return p.storyLastActiveIndex == 0; }},
        {"<project", "taskLastActiveIndex", [](const Project& p) { return p.taskLastActiveIndex == 0; }},
        // Id 0 is the predefined Management type, which keeps its entry.
        {"<workType", "id",
         [](const Project& p) {
             // Without its id the element is not stored as type 5. The check also requires that
             // entry 0 was not overwritten with the name "W".
             WorkType type;
             return !p.workTypes->GetById(5, type) && p.workTypes->GetById(0, type) && type.name != "W";
         }},
        {"<workType", "name",
         [](const Project& p) {
             WorkType type;
             // Entry 5 must still exist and keep trackable 1, so only the name reverted to empty.
             return p.workTypes->GetById(5, type) && type.name.empty() && type.trackable == 1;
         }},
        {"<workType", "trackable",
         [](const Project& p) {
             WorkType type;
             // The full document has trackable="1", so this row separates a missing flag from a
             // read one.
             return p.workTypes->GetById(5, type) && type.trackable == 0;
         }},
        {"<user", "login", [](const Project& p) { return p.user == std::vector<std::string>{""}; }},
        {"<email", "address", [](const Project& p) { return p.email == std::vector<std::string>{""}; }},
        {"<deletedIteration", "id",
         [](const Project& p) {
             // The size check requires that the element without its id still adds exactly one
             // entry, rather than being dropped.
             return p.deletedIteration.size() == 1 && NewId(p.deletedIteration[0], kDeletedId);
         }},
        {"<selectedNode", "name",
         [](const Project& p) { return p.selectedNode == std::vector<std::string>{""}; }},

        {"<iteration", "id", [](const Project& p) { return NewId(It(p).id, kIterationId); }},
        {"<iteration", "no", [](const Project& p) { return It(p).no == 0; }},
        {"<iteration", "name", [](const Project& p) { return It(p).name.empty(); }},
        {"<iteration", "length", [](const Project& p) { return It(p).length == 0; }},
        {"<iteration", "startDate", [](const Project& p) { return It(p).startDate == 0; }},
        {"<iteration", "trackDate",
         [](const Project& p) { return It(p).trackDate == 0 && It(p).GetPassedDayCount() == 0; }},
        {"<iteration", "syncStatus", [](const Project& p) { return It(p).syncStatus == 0; }},
        {"<workDay", "date", [](const Project& p) { return It(p).workDay.at(0) == 0; }},
        {"<noWorkDay", "date", [](const Project& p) { return It(p).noWorkDay == std::vector<Date>{0}; }},
        {"<notTrackedDay date", "date", [](const Project& p) { return It(p).notTrackedDay.at(0) == 0; }},
        // Day 0 is no passed day: the counts stay as the calendar made them.
        {"<passedDay", "id", [](const Project& p) { return It(p).passedDays->openedBugs.at(0) == 0; }},
        {"<passedDay", "openedBugs",
         [](const Project& p) { return It(p).passedDays->openedBugs.at(0) == 0; }},
        {"<passedDay", "openedChanges",
         [](const Project& p) { return It(p).passedDays->openedChanges.at(0) == 0; }},
        {"<passedDay", "closedBugs",
         [](const Project& p) { return It(p).passedDays->closedBugs.at(0) == 0; }},
        {"<passedDay", "closedChanges",
         [](const Project& p) { return It(p).passedDays->closedChanges.at(0) == 0; }},
        {"<deletedStory", "id",
         [](const Project& p) {
             return It(p).deletedStory.size() == 1 && NewId(It(p).deletedStory[0], kDeletedId);
         }},

        {"<resource", "name", [](const Project& p) { return Res(p).name.empty(); }},
        {"<resource", "type", [](const Project& p) { return Res(p).type == 0; }},
        {"<resource", "rate", [](const Project& p) { return Res(p).rate == 0.0f; }},
        {"<resource", "encryptedRate", [](const Project& p) { return Res(p).encryptedRate.empty(); }},
        {"<trackedDay", "index", [](const Project& p) { return Res(p).workDayManDays.at(0) == 0.5f; }},
        {"<trackedDay", "quantity", [](const Project& p) { return Res(p).workDayManDays.at(1) == 0.0f; }},
        {"<notTrackedDay index", "index",
         [](const Project& p) { return Res(p).notTrackedManDays.at(0) == 0.25f; }},
        {"<notTrackedDay index", "quantity",
         [](const Project& p) { return Res(p).notTrackedManDays.at(1) == 0.0f; }},

        {"<story", "id", [](const Project& p) { return NewId(St(p).id, kStoryId); }},
        {"<story", "no", [](const Project& p) { return St(p).no == 0; }},
        {"<story", "shortName", [](const Project& p) { return St(p).shortName.empty(); }},
        {"<story", "name", [](const Project& p) { return St(p).name.empty(); }},
        {"<story", "description", [](const Project& p) { return St(p).description.empty(); }},
        // Not the priority 1 of a new story.
        {"<story", "priority", [](const Project& p) { return St(p).priority == 0; }},
        {"<story", "syncStatus", [](const Project& p) { return St(p).syncStatus == 0; }},
        {"<story", "rtfSynchronized", [](const Project& p) { return !St(p).rtfSynchronized; }},
        {"<rtf", "data", [](const Project& p) { return St(p).rtf.empty(); }},
        {"<deletedTask", "id",
         [](const Project& p) {
             return St(p).deletedTask.size() == 1 && NewId(St(p).deletedTask[0], kDeletedId);
         }},

        {"<task", "id", [](const Project& p) { return NewId(Tk(p).id, kTaskId); }},
        {"<task", "no", [](const Project& p) { return Tk(p).no == 0; }},
        {"<task", "name", [](const Project& p) { return Tk(p).name.empty(); }},
        {"<task", "description", [](const Project& p) { return Tk(p).description.empty(); }},
        {"<task", "change", [](const Project& p) { return !Tk(p).change; }},
        // "workType" decides while it is not 0.
        {"<task", "coding", [](const Project& p) { return Tk(p).workType == 3; }},
        {"<task", "workType", [](const Project& p) { return Tk(p).workType == 1; }},
        {"<task", "changeDate", [](const Project& p) { return Tk(p).changeDate == 0; }},
        {"<task", "startDay", [](const Project& p) { return Tk(p).startDay == 0; }},
        {"<task", "syncStatus", [](const Project& p) { return Tk(p).syncStatus == 0; }},
        // The records the resize makes hold the estimation as work to do.
        {"<task", "estimation",
         [](const Project& p) { return Tk(p).estimation == 0.0f && Tk(p).days.at(0).todo == 0.0f; }},
        {"<assignedTo", "name", [](const Project& p) { return Tk(p).assignedTo.at(0).empty(); }},
        {"<day", "index", [](const Project& p) { return Tk(p).days.at(0).doneDuringDay == 1.5f; }},
        {"<day", "doneDuringDay", [](const Project& p) { return Tk(p).days.at(1).doneDuringDay == 0.0f; }},
        {"<day", "todo", [](const Project& p) { return Tk(p).days.at(1).todo == 0.0f; }},
    };
    // Every row's value differs from its absent value in the full document.
    Project full;
    // Parsed once as the reference for the check that each row's absent value differs from what
    // the full document gives.
    XMLSerializer fullReader(&full);
    ASSERT_TRUE(fullReader.LoadBytes(FullDocument()));

    // The index rows work by moving a value: with index absent, the trackedDay quantity 0.5 lands
    // in slot 0 instead of slot 1, and the same holds for notTrackedDay and the task's day. The
    // quantity rows check that slot 1 stays 0.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tag) + " " + row.attribute);
        // Each row starts from a fresh full document, so exactly one attribute is missing and any
        // change comes from that one attribute.
        const std::string text = Without(FullDocument(), row.tag, row.attribute);
        Project project;
        XMLSerializer serializer(&project);
        // A missing attribute must not make loading fail. ASSERT ends the whole test at the first
        // row whose document does not load.
        ASSERT_TRUE(serializer.LoadBytes(text));
        // The trace above labels a failure here with the tag and attribute of the row that failed.
        EXPECT_TRUE(row.absent(project));
        const std::string_view name = row.attribute;
        // These three predicates are also true for the full project: it has the name "P" and
        // workType 3. Checking them against it would fail even though the reader behaves as
        // expected.
        if (name != "version" && name != "xmlVersion" && name != "coding") {
            EXPECT_FALSE(row.absent(full));
        }
    }
}

// Together with the rows above: a task without workType but with coding="true" reads as 1, a task
// without coding keeps its workType 3, and a task without both reads as 2.
TEST(XmlAbsentAttributes, ATaskWithoutWorkTypeOrCodingIsTesting) {
    std::string text = Without(FullDocument(), "<task", "workType");
    text = Without(text, "<task", "coding");
    Project project;
    XMLSerializer serializer(&project);
    ASSERT_TRUE(serializer.LoadBytes(text));
    // The full document gives workType 3, so 2 can come only from the reader's choice when both
    // attributes are missing.
    EXPECT_EQ(2, Tk(project).workType);
}

}  // namespace
}  // namespace km
