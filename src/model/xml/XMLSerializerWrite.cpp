// Writing the bound project into the kept document, in place: keyed lists
// are matched to their elements, groups without a key are rewritten.

#include <string>
#include <unordered_map>
#include <vector>

#include "core/Base64.h"
#include "core/GuidText.h"
#include "model/Project.h"
#include "model/xml/XmlProjectTree.h"
#include "model/xml/XmlElementAccess.h"
#include "model/xml/XmlGroupWriter.h"
#include "model/xml/XmlValues.h"

namespace km {

namespace {

// Each date in the list becomes one group element with a single "date" attribute, in list order;
// an empty list appends nothing.
void AppendDates(XmlGroupWriter& groups, const char* name, const std::vector<Date>& dates)
{
    XmlNumberText text;
    for (Date date : dates)
        groups.Append(name, {{"date", FormatXmlInt(date, text)}});
}

void AppendGuids(XmlGroupWriter& groups, const char* name, const std::vector<Guid>& guids)
{
    for (const Guid& guid : guids)
        groups.Append(name, {{"id", GuidToString(guid).c_str()}});
}

// The "index" attribute is the value's position in the vector, counted from 0. For example, {1.5,
// 0} gives index 0 with quantity 1.5 and index 1 with quantity 0, so zero values are still
// written.
void AppendManDays(XmlGroupWriter& groups, const char* name, const std::vector<float>& values)
{
    XmlNumberText index;
    XmlNumberText quantity;
    for (size_t i = 0; i < values.size(); ++i) {
        groups.Append(name, {{"index", FormatXmlInt(static_cast<int64_t>(i), index)},
                             {"quantity", FormatXmlReal(values[i], quantity)}});
    }
}

// Text that already passes IsXmlSafeText is returned as it is, so only unfit text pays for the
// conversion. The resource key below uses this same conversion, so it equals what
// WriteTextAttribute writes into "name".
std::string SafeText(const std::string& text)
{
    return IsXmlSafeText(text) ? text : MakeXmlSafeText(text);
}

// Matches the objects of a keyed list to the parent's elements of that name.
// Each element serves at most one object, so two objects that share a key
// (a file with a repeated id) keep two elements and neither is lost; the
// elements that no object claimed are removed.
template <typename Object, typename KeyOf, typename WriteOne>
void WriteKeyedList(xmlNodePtr parent, bool freshParent, const char* elementName, const char* keyName,
                    const std::vector<std::shared_ptr<Object>>& objects, KeyOf keyOf, WriteOne writeOne)
{
    // A fresh parent has no elements to match, so every object gets a new element and is written
    // with fresh set.
    if (freshParent) {
        for (const auto& object : objects)
            writeOne(*object, AppendElement(parent, elementName), true);
        return;
    }
    // These are the elements that share one key value, in document order. next is the first one no
    // object has claimed yet.
    struct Candidates {
        std::vector<xmlNodePtr> nodes;
        size_t next = 0;
    };
    std::unordered_map<std::string, Candidates> byKey;
    std::string scratch;
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (!IsElement(child, elementName))
            continue;
        // An element without the key attribute is filed under the empty key.
        const char* key = FindAttributeValue(child, keyName, scratch);
        byKey[key ? std::string(key) : std::string()].nodes.push_back(child);
    }
    // Objects claim elements in vector order. For example, with two objects keyed A and three
    // elements with id A, the objects take the first two elements and the third is removed below.
    // A third object keyed A would get a new element at the end. A matched element keeps its
    // place, so the elements' order follows the file rather than the vector.
    for (const auto& object : objects) {
        auto found = byKey.find(keyOf(*object));
        if (found != byKey.end() && found->second.next < found->second.nodes.size()) {
            writeOne(*object, found->second.nodes[found->second.next++], false);
            continue;
        }
        // No unclaimed element holds this key, so a new one is appended after all existing
        // children and written as fresh.
        writeOne(*object, AppendElement(parent, elementName), true);
    }
    // Removal waits until every object has been matched, because byKey still holds pointers to
    // these nodes. Every element from next onward is unlinked and freed, including those whose key
    // no object has.
    for (auto& [key, candidates] : byKey) {
        for (size_t i = candidates.next; i < candidates.nodes.size(); ++i) {
            xmlUnlinkNode(candidates.nodes[i]);
            xmlFreeNode(candidates.nodes[i]);
        }
    }
}

}  // namespace

// The attributes are written first, then the grouped children, then the iteration list. "version"
// and "xmlVersion" are always written as constants, and a type of 0 becomes "XP" while any other
// value becomes "SCRUM".
void XmlProjectTree::WriteProject(const Project& project, xmlNodePtr element, bool fresh)
{
    WriteAttribute(element, "id", GuidToString(project.id).c_str(), fresh);
    WriteTextAttribute(element, "name", project.name, fresh);
    WriteAttribute(element, "version", "1400", fresh);
    WriteAttribute(element, "xmlVersion", "1", fresh);
    WriteAttribute(element, "type", project.type == 0 ? "XP" : "SCRUM", fresh);
    WriteIntAttribute(element, "units", project.units, fresh);
    WriteIntAttribute(element, "passwordHash", project.passwordHash, fresh);
    WriteIntAttribute(element, "serverTimestamp", project.serverTimestamp, fresh);
    WriteTextAttribute(element, "serverDocumentName", project.serverDocumentName, fresh);
    WriteIntAttribute(element, "projectLastActiveIndex", project.projectLastActiveIndex, fresh);
    WriteIntAttribute(element, "iterationLastActiveIndex", project.iterationLastActiveIndex, fresh);
    WriteIntAttribute(element, "storyLastActiveIndex", project.storyLastActiveIndex, fresh);
    WriteIntAttribute(element, "taskLastActiveIndex", project.taskLastActiveIndex, fresh);

    {
        // The block limits the group writer's life so that it ends before the iteration list is
        // written. The group elements follow the map's and vectors' iteration order.
        XmlGroupWriter groups(element, {"user", "deletedIteration", "selectedNode", "workType", "email"}, fresh);
        // Each attribute of one Append gets its own number buffer, because all of them are passed
        // in the same call.
        XmlNumberText id;
        XmlNumberText trackable;
        for (const auto& [key, workType] : project.workTypes->types) {
            groups.Append("workType", {{"id", FormatXmlInt(key, id)},
                                       {"name", SafeText(workType.name).c_str()},
                                       {"trackable", FormatXmlInt(workType.trackable, trackable)}});
        }
        for (const std::string& login : project.user)
            groups.Append("user", {{"login", SafeText(login).c_str()}});
        for (const std::string& address : project.email)
            groups.Append("email", {{"address", SafeText(address).c_str()}});
        AppendGuids(groups, "deletedIteration", project.deletedIteration);
        // The selected nodes form a chain: each AppendTo result becomes the parent of the next.
        // For example, {"a","b"} puts "b" inside "a", and "a" inside the project element.
        xmlNodePtr chainParent = element;
        for (const std::string& name : project.selectedNode)
            chainParent = groups.AppendTo(chainParent, "selectedNode", {{"name", SafeText(name).c_str()}});
    }
    WriteIterationList(project, element, fresh);
}

void XmlProjectTree::WriteIterationList(const Project& project, xmlNodePtr parent, bool freshParent)
{
    // Iterations are matched to "iteration" elements by their "id" attribute, which is compared
    // with the GUID's string form.
    WriteKeyedList(
        parent, freshParent, "iteration", "id", project.iterations,
        [](const Iteration& iteration) { return GuidToString(iteration.id); },
        [this](const Iteration& iteration, xmlNodePtr element, bool fresh) {
            WriteIteration(iteration, element, fresh);
        });
}

void XmlProjectTree::WriteIteration(const Iteration& iteration, xmlNodePtr element, bool fresh)
{
    WriteAttribute(element, "id", GuidToString(iteration.id).c_str(), fresh);
    WriteIntAttribute(element, "no", iteration.no, fresh);
    WriteTextAttribute(element, "name", iteration.name, fresh);
    WriteIntAttribute(element, "length", iteration.length, fresh);
    // The start date is written from GetStartDate, not from a stored field.
    WriteIntAttribute(element, "startDate", iteration.GetStartDate(), fresh);
    WriteIntAttribute(element, "trackDate", iteration.trackDate, fresh);
    WriteIntAttribute(element, "syncStatus", iteration.syncStatus, fresh);

    {
        XmlGroupWriter groups(element, {"workDay", "noWorkDay", "notTrackedDay", "deletedStory", "passedDay"},
                              fresh);
        AppendDates(groups, "workDay", iteration.workDay);
        AppendDates(groups, "noWorkDay", iteration.noWorkDay);
        AppendDates(groups, "notTrackedDay", iteration.notTrackedDay);
        const PassedDayList& counts = *iteration.passedDays;
        const int passed = iteration.GetPassedDayCount();
        // Day d, counted from 1, is read from position d-1, or is 0 when the list is shorter. For
        // example, with 3 passed days and openedBugs {2,5}, the values written are 2, 5 and 0.
        const auto at = [](const std::vector<int32_t>& list, int d) {
            return d <= static_cast<int>(list.size()) ? list[d - 1] : 0;
        };
        XmlNumberText day, openedBugs, openedChanges, closedBugs, closedChanges;
        // One element is written per passed day, numbered 1 to GetPassedDayCount; a count of 0 or
        // less writes none. All five counters are passed in one call, so each has its own buffer.
        for (int d = 1; d <= passed; ++d) {
            groups.Append("passedDay", {{"id", FormatXmlInt(d, day)},
                                        {"openedBugs", FormatXmlInt(at(counts.openedBugs, d), openedBugs)},
                                        {"openedChanges", FormatXmlInt(at(counts.openedChanges, d), openedChanges)},
                                        {"closedBugs", FormatXmlInt(at(counts.closedBugs, d), closedBugs)},
                                        {"closedChanges", FormatXmlInt(at(counts.closedChanges, d), closedChanges)}});
        }
        AppendGuids(groups, "deletedStory", iteration.deletedStory);
    }
    // Stories and resources are written after the iteration's groups, each through its own keyed
    // list.
    WriteStoryList(iteration, element, fresh);
    WriteResourceList(iteration, element, fresh);
}

void XmlProjectTree::WriteStoryList(const Iteration& iteration, xmlNodePtr parent, bool freshParent)
{
    WriteKeyedList(
        parent, freshParent, "story", "id", iteration.stories,
        [](const Story& story) { return GuidToString(story.id); },
        [this](const Story& story, xmlNodePtr element, bool fresh) { WriteStory(story, element, fresh); });
}

void XmlProjectTree::WriteResourceList(const Iteration& iteration, xmlNodePtr parent, bool freshParent)
{
    // Resources are keyed by name. The key goes through SafeText so that it equals the text
    // WriteTextAttribute stores, and an unchanged name therefore finds its element again.
    WriteKeyedList(
        parent, freshParent, "resource", "name", iteration.resources->resources,
        [](const Resource& resource) { return SafeText(resource.name); },
        [this](const Resource& resource, xmlNodePtr element, bool fresh) {
            WriteResource(resource, element, fresh);
        });
}

void XmlProjectTree::WriteResource(const Resource& resource, xmlNodePtr element, bool fresh)
{
    WriteTextAttribute(element, "name", resource.name, fresh);
    WriteIntAttribute(element, "type", resource.type, fresh);
    // A protected project never stores a plain rate beside the encrypted one.
    WriteRealAttribute(element, "rate", resource.encryptedRate.empty() ? resource.rate : 0.0f, fresh);
    WriteTextAttribute(element, "encryptedRate", resource.encryptedRate, fresh);
    XmlGroupWriter groups(element, {"trackedDay", "notTrackedDay"}, fresh);
    AppendManDays(groups, "trackedDay", resource.workDayManDays);
    AppendManDays(groups, "notTrackedDay", resource.notTrackedManDays);
}

// The rtf group is written only when the story has rtf bytes, which are stored Base64-encoded in a
// "data" attribute.
void XmlProjectTree::WriteStory(const Story& story, xmlNodePtr element, bool fresh)
{
    WriteAttribute(element, "id", GuidToString(story.id).c_str(), fresh);
    WriteIntAttribute(element, "no", story.no, fresh);
    WriteTextAttribute(element, "shortName", story.shortName, fresh);
    WriteTextAttribute(element, "name", story.name, fresh);
    WriteTextAttribute(element, "description", story.description, fresh);
    WriteIntAttribute(element, "priority", story.priority, fresh);
    WriteIntAttribute(element, "syncStatus", story.syncStatus, fresh);
    WriteFlagAttribute(element, "rtfSynchronized", story.rtfSynchronized, fresh);
    {
        XmlGroupWriter groups(element, {"rtf", "deletedTask"}, fresh);
        if (!story.rtf.empty())
            groups.Append("rtf", {{"data", Base64Encode(story.rtf.data(), story.rtf.size()).c_str()}});
        AppendGuids(groups, "deletedTask", story.deletedTask);
    }
    WriteTaskList(story, element, fresh);
}

void XmlProjectTree::WriteTaskList(const Story& story, xmlNodePtr parent, bool freshParent)
{
    WriteKeyedList(
        parent, freshParent, "task", "id", story.tasks, [](const Task& task) { return GuidToString(task.id); },
        [this](const Task& task, xmlNodePtr element, bool fresh) { WriteTask(task, element, fresh); });
}

void XmlProjectTree::WriteTask(const Task& task, xmlNodePtr element, bool fresh)
{
    WriteAttribute(element, "id", GuidToString(task.id).c_str(), fresh);
    WriteIntAttribute(element, "no", task.no, fresh);
    WriteTextAttribute(element, "name", task.name, fresh);
    WriteTextAttribute(element, "description", task.description, fresh);
    WriteFlagAttribute(element, "change", task.change, fresh);
    // "coding" is true for any work type other than 2.
    WriteFlagAttribute(element, "coding", task.workType != 2, fresh);
    WriteIntAttribute(element, "workType", task.workType, fresh);
    WriteIntAttribute(element, "changeDate", task.changeDate, fresh);
    WriteIntAttribute(element, "startDay", task.startDay, fresh);
    WriteIntAttribute(element, "syncStatus", task.syncStatus, fresh);
    WriteRealAttribute(element, "estimation", task.estimation, fresh);
    XmlGroupWriter groups(element, {"assignedTo", "day"}, fresh);
    // Exactly two "assignedTo" elements are always written. A missing slot gets an empty name and
    // names past the second are dropped; for example, {"ann"} gives "ann" and "".
    for (size_t slot = 0; slot < 2; ++slot) {
        const std::string name = slot < task.assignedTo.size() ? SafeText(task.assignedTo[slot]) : std::string();
        groups.Append("assignedTo", {{"name", name.c_str()}});
    }
    XmlNumberText index, first, second;
    if (project_->IsXP()) {
        for (size_t i = 0; i < task.days.size(); ++i) {
            groups.Append("day", {{"index", FormatXmlInt(static_cast<int64_t>(i), index)},
                                  {"done", FormatXmlReal(task.days[i].done, first)}});
        }
        return;
    }
    for (size_t i = 0; i < task.days.size(); ++i) {
        groups.Append("day", {{"index", FormatXmlInt(static_cast<int64_t>(i), index)},
                              {"doneDuringDay", FormatXmlReal(task.days[i].doneDuringDay, first)},
                              {"todo", FormatXmlReal(task.days[i].todo, second)}});
    }
}

}  // namespace km
